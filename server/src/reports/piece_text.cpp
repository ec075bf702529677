#include "reports/piece_text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "poetry/line_words.h"
#include "text/utf8.h"

namespace kovani::server::reports {

namespace {

// The code point that ends just before `at` (0 at the start).
char32_t codePointBefore(std::string_view text, size_t at) {
  if (at == 0) return 0;
  size_t back = at - 1;
  while (back > 0 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
  return decodeAt(text, back).value;
}

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2018' || c == U'\u2019'; }

// Letters and digits, as far as telling a word's inside from its edges needs.
bool isWordCharacter(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
  if (c < 0xC0 || c == 0xD7 || c == 0xF7 || c == 0xFFFD) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows
  if (c >= 0x3000 && c <= 0x303F) return false;
  return true;
}

bool isTerminator(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026'; }

bool isWhiteSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v' ||
         c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The offset of a word's first letter or digit: past an apostrophe it begins with.
size_t firstLetterOf(const TextWord& word) {
  const CodePoint first = decodeAt(word.text, 0);
  return word.begin + (isApostrophe(first.value) ? first.length : 0);
}

// Which quotations are open while a block is read.
struct QuoteState {
  bool inDouble = false;
  bool inSingle = false;
  bool open() const { return inDouble || inSingle; }
};

// Marks the words of one line (`words`, in order, all of that line) inside a quotation, and
// notes the quotation marks that opened or closed one.
void markQuotations(size_t lineIndex, std::string_view line, TextWord* words, size_t wordCount,
                    QuoteState& state, std::vector<QuoteMark>& marks) {
  size_t nextWord = 0;
  size_t at = 0;
  while (at < line.size()) {
    while (nextWord < wordCount && firstLetterOf(words[nextWord]) <= at) {
      words[nextWord].quoted = state.open();
      ++nextWord;
    }
    const CodePoint c = decodeAt(line, at);
    const size_t after = at + c.length;
    const char32_t before = codePointBefore(line, at);
    const char32_t following = after < line.size() ? decodeAt(line, after).value : 0;
    auto mark = [&](bool opens) { marks.push_back({lineIndex, at, after, opens}); };
    switch (c.value) {
      case U'"':
        mark(!state.inDouble);
        state.inDouble = !state.inDouble;
        break;
      case U'\u201C':  // “
      case U'\u201E':  // „
      case U'\u00AB':  // «
        mark(true);
        state.inDouble = true;
        break;
      case U'\u201D':  // ”, which a careless keyboard also puts where “ belongs
      case U'\u00BB':  // »
        if (state.inDouble) {
          mark(false);
          state.inDouble = false;
        } else if (isWordCharacter(following) && !isWordCharacter(before)) {
          mark(true);
          state.inDouble = true;
        }
        break;
      case U'\u2018':  // ‘ opens at the start of a word
        if (!isWordCharacter(before)) {
          mark(true);
          state.inSingle = true;
        }
        break;
      case U'\u2019':  // ’ closes unless it stands inside a word
        if (state.inSingle && !isWordCharacter(following)) {
          mark(false);
          state.inSingle = false;
        }
        break;
      default:
        break;
    }
    at = after;
  }
  for (; nextWord < wordCount; ++nextWord) words[nextWord].quoted = state.open();
}

// Words that end in a full stop without ending a sentence.
bool isCourtesyTitle(const std::string& lowered) {
  static const std::array<std::string_view, 16> titles = {
      "mr",  "mrs", "ms",  "dr",   "st", "jr",  "sr", "prof",
      "rev", "gen", "col", "capt", "lt", "sgt", "mt", "messrs"};
  return std::find(titles.begin(), titles.end(), lowered) != titles.end();
}

// True when the text between `word` and `next` ends a sentence.
bool endsSentence(std::string_view gap, const TextWord& word, const TextWord& next) {
  bool terminated = false;
  bool onlyFullStops = true;
  bool spaced = false;
  size_t at = 0;
  while (at < gap.size()) {
    const CodePoint c = decodeAt(gap, at);
    if (isTerminator(c.value)) {
      terminated = true;
      onlyFullStops = onlyFullStops && c.value == U'.';
    } else if (terminated && isWhiteSpace(c.value)) {
      spaced = true;
    }
    at += c.length;
  }
  if (!terminated || !spaced) return false;  // "3.5", "e.g.," and the like
  if (onlyFullStops && !gap.empty() && gap.front() == '.') {
    const std::string lowered = poetry::lowerCased(word.text);
    const bool initial = codePointCount(word.text) == 1 && word.text != "I";
    if (initial || isCourtesyTitle(lowered)) return false;
  }
  return !startsLowerCase(next.text);
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The first code point of a word after any leading apostrophe.
CodePoint firstLetter(std::string_view word) {
  if (word.empty()) return {0, 0};
  CodePoint c = decodeAt(word, 0);
  if (isApostrophe(c.value) && c.length < word.size()) c = decodeAt(word, c.length);
  return c;
}

}  // namespace

bool startsLowerCase(std::string_view word) {
  const char32_t c = firstLetter(word).value;
  if (c >= U'a' && c <= U'z') return true;
  if (c >= 0xDF && c <= 0xFF) return c != 0xF7;
  if (c >= 0x100 && c <= 0x17F) return !startsCapital(word);
  if (c >= 0x3B1 && c <= 0x3C9) return true;  // Greek
  if (c >= 0x430 && c <= 0x45F) return true;  // Cyrillic
  return false;
}

bool startsCapital(std::string_view word) {
  const char32_t c = firstLetter(word).value;
  if (c >= U'A' && c <= U'Z') return true;
  if (c >= 0xC0 && c <= 0xDE) return c != 0xD7;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capitals with small letters; lowerCased knows which is which.
    std::string letter;
    appendUtf8(letter, c);
    return poetry::lowerCased(letter) != letter;
  }
  if (c >= 0x391 && c <= 0x3A9) return true;  // Greek
  if (c >= 0x400 && c <= 0x42F) return true;  // Cyrillic
  return false;
}

size_t codePointCount(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

double twoPlaces(double value) { return std::round(value * 100.0) / 100.0; }

PieceText readPiece(std::string_view text, PieceKind kind) {
  PieceText piece;
  piece.lines = poetry::splitLines(text);

  // Words, line by line; blocks as runs of lines that hold words.
  bool previousHadWords = false;
  for (size_t i = 0; i < piece.lines.size(); ++i) {
    const size_t first = piece.words.size();
    for (auto& word : poetry::wordsOfLine(piece.lines[i]))
      piece.words.push_back({std::move(word.text), i, word.begin, word.end, false});
    const size_t end = piece.words.size();
    if (end == first) {
      previousHadWords = false;
      continue;
    }
    piece.lineWords.push_back({first, end});
    if (kind == PieceKind::story || !previousHadWords)
      piece.blocks.push_back({first, end});
    else
      piece.blocks.back().end = end;
    previousHadWords = true;
  }

  // Quotations, which close at the end of a block.
  for (const WordRange& block : piece.blocks) {
    QuoteState state;
    size_t w = block.first;
    while (w < block.end) {
      const size_t line = piece.words[w].line;
      size_t lineEnd = w;
      while (lineEnd < block.end && piece.words[lineEnd].line == line) ++lineEnd;
      markQuotations(line, piece.lines[line], &piece.words[w], lineEnd - w, state,
                     piece.quoteMarks);
      w = lineEnd;
    }
  }

  // Sentences within each block.
  for (const WordRange& block : piece.blocks) {
    size_t first = block.first;
    for (size_t w = block.first; w + 1 < block.end; ++w) {
      const TextWord& word = piece.words[w];
      const TextWord& next = piece.words[w + 1];
      std::string gap;
      if (word.line == next.line) {
        gap = piece.lines[word.line].substr(word.end, next.begin - word.end);
      } else {
        gap = piece.lines[word.line].substr(word.end) + "\n" +
              piece.lines[next.line].substr(0, next.begin);
      }
      if (endsSentence(gap, word, next)) {
        piece.sentences.push_back({first, w + 1});
        first = w + 1;
      }
    }
    piece.sentences.push_back({first, block.end});
  }
  return piece;
}

}  // namespace kovani::server::reports
