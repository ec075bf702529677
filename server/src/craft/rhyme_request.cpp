#include "craft/rhyme_request.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kovani::server::craft {

namespace table {
extern const std::uint32_t kLetterBounds[];
extern const std::size_t kLetterBoundCount;
}  // namespace table

namespace {

constexpr size_t kMaxWordLength = 50;

struct CodePoint {
  char32_t value;
  size_t byteOffset;
};

// The code points of UTF-8 text; nullopt for ill-formed text (overlong forms, surrogates and
// values past U+10FFFF included).
std::optional<std::vector<CodePoint>> codePointsOf(std::string_view text) {
  std::vector<CodePoint> points;
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    char32_t value = lead;
    char32_t least = 0;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, value = lead & 0x07, least = 0x10000;
    } else if (lead >= 0xE0) {
      length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0x80) {
      return std::nullopt;
    }
    if (lead >= 0xF5 || at + length > text.size()) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return std::nullopt;
    points.push_back({value, at});
    at += length;
  }
  return points;
}

// The white space JavaScript's trim removes: its white space and line terminators.
bool isTrimmedSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

}  // namespace

bool isUnicodeLetter(char32_t codePoint) {
  // The bounds come in pairs (first, last) in order: the letter runs are the pairs, so a code
  // point is a letter when fewer bounds than an odd number lie below it.
  const std::uint32_t* begin = table::kLetterBounds;
  const std::uint32_t* end = begin + table::kLetterBoundCount;
  const auto above = std::upper_bound(begin, end, static_cast<std::uint32_t>(codePoint));
  const auto index = above - begin;
  if (index % 2 == 1) return true;                // inside a run, or its first
  return index > 0 && *(above - 1) == codePoint;  // the last of a run
}

std::optional<std::string> rhymeLookupWord(std::string_view typed) {
  const auto decoded = codePointsOf(typed);
  if (!decoded) return std::nullopt;
  const std::vector<CodePoint>& points = *decoded;
  size_t first = 0, last = points.size();
  while (first < last && isTrimmedSpace(points[first].value)) ++first;
  while (last > first && isTrimmedSpace(points[last - 1].value)) --last;

  size_t utf16Units = 0;
  for (size_t i = first; i < last; ++i) utf16Units += points[i].value >= 0x10000 ? 2 : 1;
  if (utf16Units == 0 || utf16Units > kMaxWordLength) return std::nullopt;

  size_t at = first;
  if (isApostrophe(points[at].value)) ++at;
  if (at == last || !isUnicodeLetter(points[at].value)) return std::nullopt;
  for (++at; at < last; ++at) {
    const char32_t c = points[at].value;
    if (!isUnicodeLetter(c) && !isApostrophe(c) && c != U'-') return std::nullopt;
  }

  const size_t byteBegin = points[first].byteOffset;
  const size_t byteEnd = last < points.size() ? points[last].byteOffset : typed.size();
  return std::string(typed.substr(byteBegin, byteEnd - byteBegin));
}

}  // namespace kovani::server::craft
