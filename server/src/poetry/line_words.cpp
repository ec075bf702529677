#include "poetry/line_words.h"

#include <cstdint>

#include "text/utf8.h"

namespace kovani::server::poetry {

namespace {

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019' || c == U'\u2018'; }

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Letters in the sense the reader needs: ASCII, Latin-1, Latin Extended-A and B, Greek and
// Cyrillic, and anything above them that is not punctuation or a symbol block. Enough to
// tell words from punctuation in verse.
bool isLetter(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
  if (c < 0xC0) return false;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c <= 0x24F) return true;
  if (c >= 0x370 && c <= 0x52F) return true;
  if (c >= 0x1E00 && c <= 0x1FFF) return true;
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows
  if (c >= 0x3000 && c <= 0x303F) return false;
  if (c >= 0xFE30 && c <= 0xFE6F) return false;
  if (c >= 0xFF00 && c <= 0xFF20) return false;
  return c >= 0x300 && c != 0xFFFD && !(c >= 0x300 && c <= 0x36F);
}

bool isCombiningMark(char32_t c) { return c >= 0x300 && c <= 0x36F; }

// The plain lower-case letter of each letter from U+00C0 to U+024F ("." for none): the
// Latin-1 and Latin Extended letters with their marks taken off.
constexpr std::string_view kLatinFolds =
    "aaaaaa.ceeeeiiii.nooooo..uuuuy..aaaaaa.ceeeeiiii.nooooo..uuuuy.y"
    "aaaaaaccccccccdd..eeeeeeeeeegggggggghh..iiiiiiiii.iijjkk.lllllll"
    "l..nnnnnn...oooooo..rrrrrrsssssssstttt..uuuuuuuuuuuuwwyyyzzzzzzs"
    "................................oo.............uu..............."
    "....dddlllnnnaaiioouuuuuuuuuu.aaaa....ggkkoooo..jdddgg..nnaa...."
    "aaaaeeeeiiiioooorrrruuuusstt..hh......aaeeooooooooyy............"
    "................";

// The plain lower-case letter of a Latin letter, or 0.
char foldLatin(char32_t c) {
  if (c >= U'A' && c <= U'Z') return static_cast<char>(c - U'A' + 'a');
  if (c >= U'a' && c <= U'z') return static_cast<char>(c);
  if (c == U'\u00DF') return 's';
  if (c >= 0xC0 && c < 0xC0 + kLatinFolds.size()) {
    const char plain = kLatinFolds[c - 0xC0];
    return plain == '.' ? 0 : plain;
  }
  return 0;
}

}  // namespace

std::vector<LineWord> wordsOfLine(std::string_view line) {
  std::vector<LineWord> words;
  size_t at = 0;
  while (at < line.size()) {
    const CodePoint first = decodeAt(line, at);
    if (!isLetter(first.value) && !isDigit(first.value)) {
      at += first.length;
      continue;
    }
    size_t begin = at;
    // An apostrophe right before the word belongs to it ("'tis") unless a letter stands
    // before the apostrophe too (then the word would have been taken already).
    if (begin > 0) {
      size_t back = begin - 1;
      while (back > 0 && (static_cast<unsigned char>(line[back]) & 0xC0) == 0x80) --back;
      if (isApostrophe(decodeAt(line, back).value)) begin = back;
    }
    size_t end = at + first.length;
    while (end < line.size()) {
      const CodePoint next = decodeAt(line, end);
      if (isLetter(next.value) || isDigit(next.value) || isCombiningMark(next.value)) {
        end += next.length;
        continue;
      }
      if (isApostrophe(next.value) || next.value == U'-') {
        // Inside a word only when a letter or digit follows.
        const size_t after = end + next.length;
        if (after < line.size()) {
          const CodePoint following = decodeAt(line, after);
          if (isLetter(following.value) || isDigit(following.value)) {
            end = after;
            continue;
          }
        }
        // A trailing apostrophe belongs to a plural possessive and to elisions.
        if (isApostrophe(next.value)) {
          const std::string folded = foldedSpelling(line.substr(begin, end - begin));
          const bool keep = (folded.size() > 1 && folded.back() == 's') ||
                            (folded.size() > 2 && folded.substr(folded.size() - 2) == "in") ||
                            folded == "th" || folded == "o" || folded == "i" || folded == "t";
          if (keep) end = after;
        }
      }
      break;
    }
    words.push_back({std::string(line.substr(begin, end - begin)), begin, end});
    at = end;
  }
  // A leading apostrophe that opened a quotation ("'Hello,' she said") is told apart later,
  // by the reader: the word is tried with and without it.
  return words;
}

std::string foldedSpelling(std::string_view word) {
  std::string folded;
  size_t at = 0;
  while (at < word.size()) {
    const CodePoint c = decodeAt(word, at);
    at += c.length;
    if (isApostrophe(c.value)) {
      folded += '\'';
    } else if (c.value == U'-') {
      folded += '-';
    } else if (isDigit(c.value)) {
      folded += static_cast<char>(c.value);
    } else if (c.value == U'\u00E6' || c.value == U'\u00C6') {
      folded += "ae";  // Cæsar
    } else if (c.value == U'\u0153' || c.value == U'\u0152') {
      folded += "oe";  // Œdipus
    } else if (const char plain = foldLatin(c.value)) {
      folded += plain;
    }
  }
  return folded;
}

namespace {

char32_t lowerCodePoint(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Pairs of capital and small; the run from U+0139 to U+0148 and from U+0179 pair the other
    // way round.
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    const bool capital = oddCapitals ? (c % 2 == 1) : (c % 2 == 0);
    return capital ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string lowerCased(std::string_view word) {
  std::string lowered;
  size_t at = 0;
  while (at < word.size()) {
    const CodePoint c = decodeAt(word, at);
    if (c.value == 0xFFFD && c.length == 1) {
      lowered += word[at];  // an ill-formed byte is kept as it was
    } else if (isApostrophe(c.value)) {
      lowered += '\'';
    } else {
      appendUtf8(lowered, lowerCodePoint(c.value));
    }
    at += c.length;
  }
  return lowered;
}

bool marksSoundedEnding(std::string_view word) {
  static constexpr std::string_view kGraveEd =
      "\xC3\xA8"
      "d";  // "èd"
  return word.size() >= kGraveEd.size() && word.substr(word.size() - kGraveEd.size()) == kGraveEd;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

}  // namespace kovani::server::poetry
