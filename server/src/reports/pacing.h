#pragma once

#include <nlohmann/json.hpp>

#include "reports/piece_text.h"

namespace kovani::server::reports {

// Pacing: the weight of each block, in order. Units are a story's paragraphs (each line that
// holds words: the desk keeps one line per paragraph) and a poem's stanzas (runs of lines
// between lines without words); `index` counts the units from 0.
//
// `dialogueRatio`: the share of the unit's words inside quotations (see readPiece), two
// decimal places. `weight`: the unit's heaviness beside the others, from 0 to 1, two decimal
// places. A unit is heavy when it is long and when its sentences are long (a sentence of a
// poem runs across lines, to its end punctuation or the stanza's end), the two counting
// alike: raw = ½ · words ÷ most words of any unit + ½ · mean sentence length ÷ longest mean
// sentence length of any unit; weight = raw ÷ the largest raw, so the heaviest unit is 1.
nlohmann::json pacingReport(const PieceText& piece, PieceKind kind);

}  // namespace kovani::server::reports
