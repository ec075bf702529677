/*
 * Turns the editor's JSON documents into the plain text the service measures, strips them down to
 * the members the document contract names, and builds documents from plain text. It also trims and
 * cuts titles and counts lengths in UTF-16 units. textForm and contractNode walk nodes recursively
 * under the same depth cap, so contracting a document leaves its text form as it was. UTF-8 is
 * decoded by the lead byte alone, on the assumption that the JSON parser has checked the encoding.
 */
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

// Only the top node's shape is checked: a content array of 8001 entries is refused even if every
// entry is valid.
bool isDocument(const json& document) {
  if (!document.is_object()) return false;
  const auto type = document.find("type");
  const auto content = document.find("content");
  return type != document.end() && *type == "doc" && content != document.end() &&
         content->is_array() && content->size() <= kMaxTopLevelBlocks;
}

namespace {

// Break and text nodes write fixed or literal text. Any other node writes only its children, one
// level deeper; this includes a node whose type is missing or not a string. Example: a paragraph
// holding text "a", a hard break and text "b" renders as a, newline, b.
void render(const json& node, int depth, std::string& out) {
  if (depth > kMaxRenderDepth || !node.is_object()) return;
  const std::string type =
      node.value("type", json()).is_string() ? node["type"].get<std::string>() : "";
  if (type == "hardBreak") {
    out += '\n';
  } else if (type == "sceneBreak") {
    out += "* * *";
  } else if (type == "text") {
    const auto text = node.find("text");
    if (text != node.end() && text->is_string()) out += text->get_ref<const std::string&>();
  } else {
    const auto content = node.find("content");
    if (content == node.end() || !content->is_array()) return;
    for (const json& child : *content) render(child, depth + 1, out);
  }
}

// White space as JavaScript's trim() sees it, so titles normalise the same on desk and service.
bool isJsSpace(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Decodes the code point at `at` (valid UTF-8 assumed, as the JSON parser guarantees).
char32_t codePointAt(const std::string& s, size_t at, size_t* width) {
  // The lead byte fixes both the width and the payload mask: 0xFF >> 3 = 0x1F for two bytes, 0x0F
  // for three and 0x07 for four. Each further byte adds six bits. The loop stops at the string's
  // end, so a cut-short sequence yields a partial value instead of reading past the end.
  const auto lead = static_cast<unsigned char>(s[at]);
  *width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (*width == 1) return lead;
  char32_t c = lead & (0xFF >> (*width + 1));
  for (size_t i = 1; i < *width && at + i < s.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  return c;
}

// Trims whole code points from both ends. The backward loop stops at `start`, so text made only of
// spaces gives an empty string.
std::string trimmed(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t width = 0;
    if (!isJsSpace(codePointAt(text, start, &width))) break;
    start += width;
  }
  // Each backward step first walks over continuation bytes (10xxxxxx) to reach the lead byte of
  // the last code point, so a multibyte space such as U+3000 is removed whole.
  size_t end = text.size();
  while (end > start) {
    size_t lead = end - 1;
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    size_t width = 0;
    if (!isJsSpace(codePointAt(text, lead, &width))) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

// The byte length of the longest prefix of `utf8` that holds at most `units` UTF-16 units.
size_t prefixBytes(const std::string& utf8, size_t units) {
  size_t bytes = 0;
  size_t counted = 0;
  while (bytes < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[bytes]);
    const size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A four-byte sequence is one surrogate pair and costs two units, so it is taken whole or not
    // at all: with one unit left, an emoji ends the prefix.
    const size_t cost = width == 4 ? 2 : 1;
    if (counted + cost > units) break;
    counted += cost;
    bytes += width;
  }
  return bytes;
}

}  // namespace

// Each top-level block is one line: a text paragraph followed by an empty paragraph gives the text
// and a trailing newline.
std::string textForm(const json& document) {
  if (!document.is_object() || document.value("type", json()) != "doc") return {};
  const auto content = document.find("content");
  if (content == document.end() || !content->is_array()) return {};
  std::string out;
  bool first = true;
  for (const json& block : *content) {
    if (!first) out += '\n';
    first = false;
    render(block, 1, out);
  }
  return out;
}

namespace {

// A node as the contract names it, or null when nothing of it is kept.
json contractNode(const json& node, int depth) {
  // A text node keeps bold, then italic, each at most once and in that order, whatever order or
  // repeats it was sent with. A text node with empty text is dropped. A node without a string type
  // is still kept for its content.
  if (depth > kMaxRenderDepth || !node.is_object()) return nullptr;
  json kept = json::object();
  const auto type = node.find("type");
  const std::string typeName =
      type != node.end() && type->is_string() ? type->get<std::string>() : "";
  if (type != node.end() && type->is_string()) kept["type"] = *type;
  if (typeName == "hardBreak" || typeName == "sceneBreak") return kept;
  if (typeName == "text") {
    const auto text = node.find("text");
    if (text == node.end() || !text->is_string() || text->get_ref<const std::string&>().empty())
      return nullptr;
    kept["text"] = *text;
    json marks = json::array();
    const auto sent = node.find("marks");
    for (const char* mark : {"bold", "italic"}) {
      if (sent == node.end() || !sent->is_array()) break;
      for (const json& entry : *sent) {
        if (entry.is_object() && entry.value("type", json()) == mark) {
          marks.push_back({{"type", mark}});
          break;
        }
      }
    }
    if (!marks.empty()) kept["marks"] = std::move(marks);
    return kept;
  }
  if (typeName == "heading") {
    const auto attrs = node.find("attrs");
    if (attrs != node.end() && attrs->is_object()) {
      const json level = attrs->value("level", json());
      // Levels other than 2 or 3, including levels sent as strings, leave the heading without
      // attrs.
      if (level == 2 || level == 3) kept["attrs"] = {{"level", level}};
    }
  }
  const auto content = node.find("content");
  if (content != node.end() && content->is_array()) {
    json children = json::array();
    for (const json& child : *content) {
      json keptChild = contractNode(child, depth + 1);
      // Nested children that are dropped vanish from the array, unlike top-level blocks, which
      // keep their places.
      if (!keptChild.is_null()) children.push_back(std::move(keptChild));
    }
    kept["content"] = std::move(children);
  }
  return kept;
}

}  // namespace

json contractDocument(const json& document) {
  json kept = json::object();
  for (const auto& [key, value] : document.items()) {
    if (key != "content") kept[key] = value;
  }
  // Top-level blocks keep their places, so each stays one line of the text form.
  json blocks = json::array();
  // Depends on isDocument: `content` must exist and be an array. A dropped block becomes {}, which
  // renders as an empty line, so the text form keeps its line count.
  for (const json& block : document["content"]) {
    json keptBlock = contractNode(block, 1);
    blocks.push_back(keptBlock.is_null() ? json::object() : std::move(keptBlock));
  }
  kept["content"] = std::move(blocks);
  return kept;
}

size_t documentByteLimit(size_t topLevelBlocks, size_t textUnits) {
  // Example: 10 blocks and 1000 units allow 96 × 1010 + 16384 = 113344 bytes.
  return 96 * (topLevelBlocks + textUnits) + 16384;
}

json documentOfText(const std::string& text) {
  json blocks = json::array();
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Example: "a\n\nb" gives three paragraphs with the middle one empty. A trailing newline adds
    // a final empty paragraph, and an empty text gives one empty paragraph. A carriage return
    // stays in the line's text.
    if (line.empty()) {
      blocks.push_back({{"type", "paragraph"}});
    } else {
      blocks.push_back(
          {{"type", "paragraph"}, {"content", json::array({{{"type", "text"}, {"text", line}}})}});
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {{"type", "doc"}, {"content", blocks}};
}

// Counted byte by byte: a two-byte "é" gives 1 and a four-byte emoji gives 2.
size_t utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) units += 1;  // a lead byte starts a code point
    if ((c & 0xF8) == 0xF0) units += 1;  // four-byte sequences need a surrogate pair
  }
  return units;
}

std::string normalisedTitle(const std::string& title) {
  const std::string placeholder = "Untitled draft";
  std::string value = trimmed(title);
  if (value.empty()) return placeholder;
  // Trims a second time because the cut may end on white space.
  value = trimmed(value.substr(0, prefixBytes(value, 200)));
  return value.empty() ? placeholder : value;
}

// Every kind other than "story", unknown kinds included, gets 20000.
size_t pieceLimit(const std::string& kind) { return kind == "story" ? 60000 : 20000; }

}  // namespace kovani::server
