#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovani::server::poetry {

// The words of a line of verse as the reader sees them.

// A word as written in the line: a letter or digit, then letters, digits, apostrophes
// (straight or curly) and hyphens between letters; with a leading apostrophe when one stands
// right before it ("'tis") and a trailing one after an s or an elided ending ("poets'",
// "th'"). Byte offsets into the line.
struct LineWord {
  std::string text;
  size_t begin = 0;
  size_t end = 0;
};

// The words of `line` (UTF-8) in order. Dashes, quotation marks and other punctuation part
// words; an apostrophe that is a quotation mark is left out.
std::vector<LineWord> wordsOfLine(std::string_view line);

// The lines of `text`, which end with LF, CR LF or CR.
std::vector<std::string> splitLines(std::string_view text);

// The spelling the reader looks words up by: lower case, curly apostrophes straightened, the
// accented Latin letters folded to their plain letter ("Zoë" → "zoe", "belovèd" → "beloved").
// Characters other than letters, digits, apostrophes and hyphens are dropped.
std::string foldedSpelling(std::string_view word);

// `word` in lower case (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals),
// curly apostrophes straightened, everything else kept as written.
std::string lowerCased(std::string_view word);

// True when the word is written with a grave accent on its "-ed" ending ("blessèd"), which
// asks for the ending to be sounded as a syllable of its own.
bool marksSoundedEnding(std::string_view word);

}  // namespace kovani::server::poetry
