#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "poetry/poem_reader.h"

namespace kovani::server::reports {

// Meter wobble: the lines of a poem that leave its meter, as the poem reader hears them.
//
// `dominant` is the reader's meter summary ("iambic pentameter", "common meter"), or null when
// no meter prevails. The judged lines are those with words the reader could read (blank lines
// and lines of bare punctuation are not judged); `total` counts them. A judged line holds the
// meter when its meter hint is the dominant meter; in the hymn meters, the length its place
// in the quatrain asks for (common meter: iambic tetrameter, trimeter, tetrameter, trimeter;
// short meter: trimeter, trimeter, tetrameter, trimeter; quatrains are the stanzas, or four
// lines at a time in a poem without stanza breaks, as the reader counts them), and either
// length for a line outside a quatrain. `conforming` counts the lines that hold it; `wobbles`
// lists the others in order: {index (0-based line of the text), text, syllables, hint}.
//
// With no dominant meter nothing wobbles: `conforming` is 0, `wobbles` empty, and `note` says
// so, naming the meter the most lines hold when at least two lines and a third of them do.
// With a dominant meter `note` is null.
nlohmann::json meterWobbleReport(std::string_view text, const poetry::PoemReader& reader);

}  // namespace kovani::server::reports
