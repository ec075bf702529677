#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kovani::server {

// The document rules the desk and the service share.

inline constexpr size_t kMaxTopLevelBlocks = 8000;
inline constexpr int kMaxRenderDepth = 64;

// True when `document` is {"type":"doc","content":[…]} with at most 8000 top-level blocks
// (the entries themselves are not inspected).
bool isDocument(const nlohmann::json& document);

// The plain text of a document: top-level blocks joined by "\n"; a hard break is "\n", a scene
// break "* * *", a text node its text; nodes nested deeper than 64 levels give nothing. Any
// value that is not a document gives "".
std::string textForm(const nlohmann::json& document);

// The document of a plain text: one paragraph per line ("\n" only), empty lines as empty
// paragraphs.
nlohmann::json documentOfText(const std::string& text);

// Length of a UTF-8 text in UTF-16 code units, the unit of every length limit.
size_t utf16Length(const std::string& utf8);

// The stored form of a title: trimmed, "Untitled draft" when empty, cut to 200 characters
// (UTF-16 code units, never splitting a pair) and trimmed again.
std::string normalisedTitle(const std::string& title);

// The limit of a piece's text form by kind ("poem" 20000, "story" 60000).
size_t pieceLimit(const std::string& kind);

}  // namespace kovani::server
