#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "reports/piece_text.h"

namespace kovani::server::reports {

// Dialogue tags: the verbs that attribute speech, found beside quotations.
//
// A tag is a speech verb outside any quotation (see readPiece) in the same paragraph as one:
// after a closing quotation mark with at most kWordsAfterQuote words between and no end
// punctuation ("Go," she said; "Go," said the old man) or before an opening one with at most
// kWordsBeforeQuote words between and no end punctuation (She said, "Go."; he called softly,
// "Wait"). "said" and "asked" (and "says", "say", "asks", "ask") are neutral: the tags a
// reader's eye passes over. Every other speech verb of the list (whispered, exclaimed,
// hissed, retorted, …, in the past and the present tense) is an alternative. An adverb after
// a tag is the next word, with nothing but spaces or a comma between, when it starts in lower
// case and ends in "-ly" (and is not one of the nouns and verbs that end so: "family",
// "reply", "only", …).
//
// `densityPer1000Words`: tags (neutral and alternative) per 1000 words of the story, two
// decimal places. `instances` lists the tags in order, at most kMaxTagInstances (the counts
// cover them all): {line (0-based line of the text), term (the verb in lower case), type,
// adverb (lower case) or null, context: the tag with up to three words either side as
// written on its line, white space runs made single spaces, at most kMaxContextCharacters
// characters (words are dropped from the farther side first)}.
inline constexpr size_t kWordsAfterQuote = 4;
inline constexpr size_t kWordsBeforeQuote = 2;
inline constexpr size_t kMaxTagInstances = 200;
inline constexpr size_t kMaxContextCharacters = 80;

enum class TagType { neutral, alternative };

// The type of a speech verb in lower case, or none when it is not one.
std::optional<TagType> speechTagType(std::string_view lowered);

nlohmann::json dialogueTagsReport(const PieceText& piece);

}  // namespace kovani::server::reports
