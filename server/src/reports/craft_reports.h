#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace kovani::server::reports {

// The five computed craft reports: deterministic readings of a piece's plain text that cost
// nothing. Each answers the report's record with `report` (its key) and `ok` true, or, when it
// declines, the refusal record {report, ok: false, error, note} where `error` is one of
//   "empty"       the text holds no words (nothing but white space or punctuation),
//   "too-long"    the text is over the piece limit of its kind (20000 characters for a poem,
//                 60000 for a story; a CR LF pair counts as one),
//   "wrong-kind"  the report does not read pieces of this kind (meter wobble reads poems,
//                 dialogue tags read stories; a kind other than "poem" or "story" is read by
//                 none),
// and `note` is a sentence for the writer, shown as it is. A declined report is a result, not
// a failure. Neither the text nor anything taken from it is logged.
//
// The records (unit numbers are 0-based):
//   echoes         {unit: "line" | "sentence", items: [{term, type: "word" | "bigram", count,
//                   units}], wordCount, score}
//   rhythm         {unit: "sentence" | "line", lengths, mean, stdev,
//                   verdict: "even keel" | "long swells" | "staccato"}
//   pacing         {unit: "paragraph" | "stanza", units: [{index, wordCount, dialogueRatio,
//                   weight}]}
//   meter-wobble   {dominant, conforming, total, wobbles: [{index, text, syllables, hint}],
//                   note}
//   dialogue-tags  {saidCount, alternativeCount, adverbAfterTagCount, densityPer1000Words,
//                   instances: [{line, term, type: "neutral" | "alternative", adverb,
//                   context}]}
// Each report's header says how its figures are reached.

// True for the keys of the computed reports: "echoes", "rhythm", "pacing", "meter-wobble",
// "dialogue-tags".
bool isComputedReport(std::string_view reportKey);

// The result of the computed report `reportKey` on `text` (UTF-8, the piece's plain text) of
// a piece of `kind` ("poem" or "story"): the report's record or its refusal record.
// `reportKey` must be a computed report's key (isComputedReport); any other key is a
// programming error and throws std::invalid_argument.
nlohmann::json computedReport(std::string_view reportKey, std::string_view kind,
                              std::string_view text);

}  // namespace kovani::server::reports
