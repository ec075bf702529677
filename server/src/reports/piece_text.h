#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kovani::server::reports {

// A piece's text as the craft reports read it: its lines, its words in reading order, and the
// words grouped into blocks (a story's paragraphs, a poem's stanzas) and sentences.

enum class PieceKind { poem, story };

// A word as written (see poetry::wordsOfLine: letters, digits, inner apostrophes and hyphens).
struct TextWord {
  std::string text;
  size_t line = 0;   // 0-based line of the text
  size_t begin = 0;  // byte offsets in its line
  size_t end = 0;
  bool quoted = false;  // inside a quotation
};

// A run of consecutive words: [first, end) indices into PieceText::words.
struct WordRange {
  size_t first = 0;
  size_t end = 0;
  size_t size() const { return end - first; }
};

// A quotation mark that opened or closed a quotation; byte offsets in its line.
struct QuoteMark {
  size_t line = 0;
  size_t begin = 0;
  size_t end = 0;
  bool opens = false;
};

struct PieceText {
  std::vector<std::string> lines;  // split at LF, CR LF or CR; blank ones kept
  std::vector<TextWord> words;
  // The lines that hold words, in order, one range each.
  std::vector<WordRange> lineWords;
  // Paragraphs of a story, stanzas of a poem. The desk keeps a story as one line per block,
  // so each line with words is a paragraph of its own and blank lines are only spacing; a
  // poem's stanza runs until a line without words. Blocks without words are left out.
  std::vector<WordRange> blocks;
  // Sentences, which never run past the end of a block (in a story a paragraph without end
  // punctuation, such as a heading, is a sentence of its own).
  std::vector<WordRange> sentences;
  std::vector<QuoteMark> quoteMarks;
};

// Reads `text` (UTF-8) as a piece of `kind`.
//
// Quotations are what stands between double quotes, straight or curly (and guillemets), or
// between curly single quotes: an opening ‘ at the start of a word, a closing ’ that does not
// run on into letters (so "I’m" keeps its apostrophe). Straight single quotes are left alone:
// they are apostrophes far more often than quotation marks ('tis, rock 'n' roll). An open
// quotation closes at the end of its block, so a missing closing mark spoils one paragraph or
// stanza at most.
//
// A sentence ends after . ! ? or … followed by white space (closing quotes and brackets may
// come between), except after a courtesy title ("Mr.", "Dr.") or a single letter (initials,
// "e.g."), and except when the next word starts with a lower-case letter ("Stop!" he cried).
PieceText readPiece(std::string_view text, PieceKind kind);

// True when the word starts with a lower-case letter (after any apostrophe).
bool startsLowerCase(std::string_view word);

// True when the word starts with a capital letter (after any apostrophe).
bool startsCapital(std::string_view word);

// The number of code points of a UTF-8 text.
size_t codePointCount(std::string_view text);

// A figure as reports give it: rounded to two decimal places.
double twoPlaces(double value);

}  // namespace kovani::server::reports
