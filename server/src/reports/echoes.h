#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "reports/piece_text.h"

namespace kovani::server::reports {

// Echoes: content words, and pairs of content words side by side, that come back.
//
// Units are the lines of a poem (0-based lines of the text, blank ones counted, as in every
// poem report) and the sentences of a story. A content word is one of at least three letters
// that is not a function word ("the", "would", "thee", contractions such as "don't") or a
// speech tag ("said", "asked": the dialogue tags report weighs those). Words are compared in
// lower case, without a possessive "'s", by their stem (see wordStem), and shown in their most
// frequent form. In a story, a word that is capitalised wherever it occurs and stands
// somewhere other than at the start of a sentence is taken for a name and left out: a
// character's name is not an echo.
//
// An item is a word that occurs at least twice, or three times for a few very common words
// ("time", "eyes", "looked": two of them in a page pass unheard), or a pair of adjacent
// content words with only white space between them that occurs at least twice. `units` lists
// each unit once, in order. Items are ordered by count (most first), then first unit, words
// before pairs, then term; at most kMaxEchoItems are given.
//
// `score`: the extra uses of the repeated words (each word item's count less one) per 100
// words of the piece, two decimal places. Pairs are not added: their words are counted already.
inline constexpr size_t kMaxEchoItems = 30;

nlohmann::json echoesReport(const PieceText& piece, PieceKind kind);

// The stem echoes compare a lower-case word by: plural endings taken off ("stars" → "star",
// "skies" → "sky", "boxes" → "box", "wishes" → "wish"), leaving "glass", "virus" and "this"
// whole. Verb endings are left alone: rules cheap enough to trust would join "bed" with "b"
// and "ring" with "r".
std::string wordStem(std::string_view lowered);

}  // namespace kovani::server::reports
