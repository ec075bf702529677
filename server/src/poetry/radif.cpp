/*
 * Turns a line into the lowercase words used to find a radif, then takes the trailing words two
 * such lines share. radifWords walks the UTF-8 text one character at a time, closing a word at
 * each space. radifOf only compares word lists, so both of its inputs should come from radifWords.
 */
#include "poetry/radif.h"

#include <algorithm>
#include <cctype>

#include "poetry/line_words.h"

namespace kovani::server::poetry {

std::vector<std::string> radifWords(std::string_view line) {
  const std::string lower = lowerCased(line);
  std::vector<std::string> words;
  std::string word;
  auto finish = [&] {
    // A word made only of apostrophes has no first non-apostrophe character, so it is dropped
    // instead of being pushed empty.
    const size_t first = word.find_first_not_of('\'');
    const size_t last = word.find_last_not_of('\'');
    if (first != std::string::npos) words.push_back(word.substr(first, last - first + 1));
    word.clear();
  };
  for (size_t i = 0; i < lower.size();) {
    const unsigned char c = static_cast<unsigned char>(lower[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const std::string_view character = std::string_view(lower).substr(i, length);
    i += length;
    if (c < 0x80) {
      // Other ASCII punctuation is dropped without splitting the word, so "night," gives "night"
      // and "a,b" gives "ab".
      if (std::isalnum(c) || c == '\'' || c == '-')
        word += static_cast<char>(c);
      else if (std::isspace(c))
        finish();
      continue;
    }
    // Outside ASCII: the Latin-1 punctuation and signs, the general punctuation and symbol
    // blocks (U+2000..U+2FFF) and the CJK punctuation are dropped, their spaces part words;
    // everything else is taken for a letter.
    const bool latinSign =
        length == 2 && (c == 0xC2 || character == "\xC3\x97" || character == "\xC3\xB7");
    const bool generalSign = length == 3 && c == 0xE2;
    const bool ideographicSign =
        length == 3 && c == 0xE3 && static_cast<unsigned char>(character[1]) == 0x80;
    if (latinSign || generalSign || ideographicSign) {
      // U+00A0, U+2000..U+200B and U+3000 are spaces.
      if (character == "\xC2\xA0" || (generalSign && character < "\xE2\x80\x8C") ||
          character == "\xE3\x80\x80")
        finish();
      continue;
    }
    word.append(character);
  }
  finish();
  return words;
}

std::vector<std::string> radifOf(const std::vector<std::string>& first,
                                 const std::vector<std::string>& second) {
  const size_t most = std::min(first.size(), second.size());
  size_t shared = 0;
  // The count stops one short of the shorter line's length. For example, with [i, love, the,
  // night] and [you, love, the, night], three words match, shared reaches 3 (most - 1), and [love,
  // the, night] is returned.
  while (shared + 1 < most &&
         first[first.size() - 1 - shared] == second[second.size() - 1 - shared])
    ++shared;
  return std::vector<std::string>(first.end() - static_cast<long>(shared), first.end());
}

}  // namespace kovani::server::poetry
