#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "poetry/poem_reader.h"
#include "refusal.h"
#include "store/storage.h"

namespace kovani::server {

// The writer's syllable corrections of a draft: a count per word, for every place the word
// occurs in that draft. Every later analysis of the draft reads them.

// The most corrections one draft keeps.
inline constexpr int64_t kMaxCorrectionsPerDraft = 500;

// The correction word rule, for a word already trimmed: 1 to 50 characters (UTF-16 code
// units), an optional leading apostrophe (straight or curly), then a letter, then letters,
// straight or curly apostrophes and hyphens. Letters are those of the C.UTF-8 locale's
// alphabetic class, which holds every Unicode letter.
bool isCorrectionWord(std::string_view word);

// A draft's corrections as the poem reader takes them.
poetry::SyllableCorrections correctionsOf(Storage& storage, int64_t draftId);

// Sets the syllables of `word` (which the caller has checked with isCorrectionWord) in a draft
// of the account, or with nullopt removes its correction; answers the draft's corrections
// after it. Neither the draft's revision nor its text change. Refusals: notFound,
// tooManyCorrections (a new word past kMaxCorrectionsPerDraft).
Outcome<poetry::SyllableCorrections> setCorrection(Storage& storage, int64_t userId,
                                                   int64_t draftId, const std::string& word,
                                                   std::optional<int64_t> syllables);

}  // namespace kovani::server
