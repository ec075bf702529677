#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "poetry/poem_reader.h"

namespace kovani::server::poetry {

// The lines and words a verse form's rules read.

// A line the writer has written: a line of the text that is not blank, numbered as the form
// counts lines. `line` points into the analysis it was taken from.
struct WrittenLine {
  int number = 0;  // from 1
  const LineAnalysis* line = nullptr;
  int stanza = 0;  // from 0; blank lines separate stanzas
};

// True for a line of only white space (ASCII, no-break and the typographic spaces).
bool isBlankLine(std::string_view text);

// The written lines of an analysis, in order.
std::vector<WrittenLine> writtenLinesOf(const PoemAnalysis& analysis);

// A word as the rules compare words: folded (see foldedSpelling), without apostrophes.
std::string comparableWord(std::string_view word);

// The words of a line as the rules compare them, in order.
std::vector<std::string> comparableWords(std::string_view line);

// How a written word answers the word a form asks for at a place (a sestina's end word, a
// refrain's): the same word, a near one (an inflection with -s, -es, -d, -ed or -ing, or a
// homophone — sestinas play on both), or another word. Both are comparable words; an empty
// one answers nothing.
enum class WordAnswer { Same, Near, Other };
WordAnswer wordAnswerOf(const std::string& asked, const std::string& given,
                        const WordReader& words);

}  // namespace kovani::server::poetry
