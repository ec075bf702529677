#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "poetry/poem_reader.h"

namespace kovani::server::poetry {

// A draft graded against the rules of its chosen form (see forms.h): line count, stanza shape,
// rhyme scheme, meter, refrains, the sestina's end-word rotation, the ghazal's radif and
// qafia, the haiku's syllables.
//
// The rules read the written lines: the lines of the text that are not blank, numbered from 1
// as the form numbers them (blank lines only separate stanzas). A partial draft is judged on
// what is written: it fails the line count, and every other rule reads the lines so far —
// rhymes among the lines written, refrains at the returns reached — and is met when all of
// that obeys it. A rule with nothing written to judge yet (no rhyme pair, no refrain's return)
// is not met, with a note saying where it starts. Lines past the form's length are left out of
// the rules that follow line positions.

// How a draft stands on a rule: met, close (a count one off, a rhyme made by repeating the
// word, a varied refrain, an end word inflected, another length of the iambic line), or not met
// yet. Slant rhymes, as the rhyme module hears them, count as rhymes (a note names them).
enum class CheckMark { Met, Close, NotYet };

using CheckValue = std::variant<int, std::string>;

struct FormCheck {
  std::string rule;   // stable identifier: "line-count", "rhyme-scheme", "meter", …
  std::string label;  // what the rule asks, for the writer: "14 lines", "5-7-5 syllables"
  CheckMark mark = CheckMark::NotYet;
  std::optional<CheckValue> observed;  // what the draft has
  std::optional<CheckValue> expected;  // what the form asks
  std::optional<std::string> note;     // only where it helps: which line, what to do
};

// The checklist of `analysis` for `formSlug`, in the order the rules matter to the form;
// empty for a slug that is not a form slug. `words` reads the line-end words for rhymes.
std::vector<FormCheck> formChecks(std::string_view formSlug, const PoemAnalysis& analysis,
                                  const WordReader& words);

// A check as JSON: {rule, label, passed (true, false or "approx"), observed?, expected?,
// note?}.
nlohmann::json checkJson(const FormCheck& check);

}  // namespace kovani::server::poetry
