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

// The document as the service keeps it: only what the document contract names. Every node
// keeps its `type` and `content`; text nodes keep their `text` and their `bold` and `italic`
// marks; headings keep `attrs.level` (2 or 3); the top node keeps its further keys, which the
// contract keeps. Everything else is dropped: other members, marks and attributes, entries
// that are not nodes, the content of atomic nodes, text nodes without text, and nodes nested
// deeper than the text form reads. The text form is unchanged. `document` must be a document
// (isDocument).
nlohmann::json contractDocument(const nlohmann::json& document);

// The most bytes the blocks of a kept document (its `content`, serialised) may take: 96 for
// each top-level block and each character (UTF-16 code unit) of its text form, and 16 KiB
// besides. The richest blocks the editor makes (each character its own text node with both
// marks) stay well within it, and markup cannot make a short piece take more room than a long
// one. (Further keys of the top node are the contract's to keep, within the body limit.)
size_t documentByteLimit(size_t topLevelBlocks, size_t textUnits);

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
