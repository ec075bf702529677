#include "poetry/spelling_estimate.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kovani::server::poetry {

namespace {

bool isVowelLetter(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string lettersOnly(std::string_view spelling) {
  std::string letters;
  for (char c : spelling)
    if (c >= 'a' && c <= 'z') letters += c;
  return letters;
}

// A vowel group: the run of vowel letters from `begin` to `end`.
struct VowelGroup {
  size_t begin;
  size_t end;
};

// Pairs of vowel letters that are usually two syllables ("li-on", "cru-el"), unless one of
// the listed spellings around them makes them one ("-tion", "-cious", "qu").
bool splitsInTwo(std::string_view word, size_t at) {
  const char a = word[at], b = word[at + 1];
  const std::string_view before = word.substr(0, at);
  const std::string_view from = word.substr(at);
  if (a == 'i' && (b == 'a' || b == 'o' || b == 'u')) {
    // -tion, -sion, -cian, -cious, -tial, -gion: one syllable, after another syllable
    // (Sion has two).
    const bool syllableBefore = before.find_first_of("aeiouy") != std::string_view::npos;
    if (!before.empty() && syllableBefore) {
      const char c = before.back();
      if (c == 't' || c == 's' || c == 'c' || c == 'x' || (c == 'g' && b != 'a')) return false;
    }
    return true;
  }
  if (a == 'e' && b == 'o') return !endsWith(before, "g") && !endsWith(before, "ch");
  if (a == 'u' && (b == 'a' || b == 'e' || b == 'i' || b == 'o')) {
    if (endsWith(before, "q") || endsWith(before, "g")) return false;  // quick, guest
    if (b == 'e' && from.size() == 2) return false;                    // true, blue
    if (b == 'i' && (endsWith(from, "uit") || endsWith(from, "uise"))) return false;
    return true;
  }
  if (a == 'o' && b == 'e' && from.size() > 2) return true;   // poem, poet
  if (a == 'o' && b == 'a' && from.size() == 2) return true;  // boa, Siloa
  if (a == 'e' && b == 'a' && (endsWith(from, "eate") || endsWith(from, "eal"))) return false;
  if (a == 'i' && b == 'e' && at > 0) {
    // happier, happiest, quiet: the e ends the word but for -r, -st or -t.
    const std::string_view after = word.substr(at + 2);
    if (after == "r" || after == "st" || after == "t" || after == "rs") return true;
  }
  return false;
}

std::vector<VowelGroup> soundedGroups(std::string_view word) {
  std::vector<VowelGroup> groups;
  for (size_t i = 0; i < word.size();) {
    // A y before a vowel at the start of the word or of a syllable is a consonant.
    const bool consonantY =
        word[i] == 'y' && i + 1 < word.size() && isVowelLetter(word[i + 1]) && word[i + 1] != 'y';
    if (!isVowelLetter(word[i]) || consonantY) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < word.size() && isVowelLetter(word[end]) &&
           !(word[end] == 'y' && end + 1 < word.size() && isVowelLetter(word[end + 1]))) {
      if (splitsInTwo(word, end - 1)) break;
      ++end;
    }
    groups.push_back({i, end});
    i = end;
  }
  // A final e is silent after a consonant (love, fate), except in -le after a consonant
  // (table) and when it is the word's only vowel (the, he).
  if (groups.size() > 1) {
    const VowelGroup last = groups.back();
    const bool finalE = last.end == word.size() && last.end - last.begin == 1 && word.back() == 'e';
    const bool consonantLe =
        endsWith(word, "le") && word.size() > 2 && !isVowelLetter(word[word.size() - 3]);
    if (finalE && !consonantLe) groups.pop_back();
  }
  // -es and -ed are no syllable of their own unless a hissing sound or a t/d comes before.
  if (groups.size() > 1 && (endsWith(word, "es") || endsWith(word, "ed"))) {
    const VowelGroup last = groups.back();
    if (last.begin == word.size() - 2 && last.end == word.size() - 1) {
      const std::string_view stem = word.substr(0, word.size() - 2);
      bool sounded;
      if (word.back() == 's') {
        sounded = endsWith(stem, "s") || endsWith(stem, "x") || endsWith(stem, "z") ||
                  endsWith(stem, "ch") || endsWith(stem, "sh") || endsWith(stem, "g") ||
                  endsWith(stem, "c");
      } else {
        sounded = endsWith(stem, "t") || endsWith(stem, "d");
      }
      if (!sounded) groups.pop_back();
    }
  }
  return groups;
}

}  // namespace

std::string estimatedStress(std::string_view spelling) {
  const std::string word = lettersOnly(spelling);
  std::vector<VowelGroup> groups = soundedGroups(word);
  size_t count = std::max<size_t>(1, groups.size());
  if (endsWith(word, "ism")) ++count;  // prism, schism: the m is a syllable
  if (count == 1) return "1";

  // Where the primary stress falls: on the syllable before the suffixes that pull it, after
  // the prefixes that are never stressed, else on the first syllable of a two-syllable word
  // and the antepenultimate of a longer one.
  static constexpr std::array<std::string_view, 11> kPullingSuffixes = {
      "tion", "sion", "cian", "cial", "tial", "ious", "ical", "ic", "ity", "ify", "ian"};
  static constexpr std::array<std::string_view, 14> kUnstressedPrefixes = {
      "be", "de", "re", "a", "ex", "con", "com", "pro", "pre", "dis", "mis", "en", "em", "un"};
  for (std::string_view suffix : kPullingSuffixes) {
    if (!endsWith(word, suffix) || groups.size() != count) continue;
    // The syllable the suffix's first vowel belongs to ("fru|mi|ous", "mu|si|cian").
    const size_t firstVowel = word.size() - suffix.size() + suffix.find_first_of("aeiouy");
    size_t group = 0;
    while (group + 1 < groups.size() && groups[group].end <= firstVowel) ++group;
    if (group == 0) break;
    std::string stress(count, '0');
    stress[group - 1] = '1';
    if (group >= 3) stress[group - 3] = '2';
    return stress;
  }
  bool prefixed = false;
  for (std::string_view prefix : kUnstressedPrefixes) {
    if (!startsWith(word, prefix) || word.size() < prefix.size() + 3) continue;
    // "a" is a prefix only before a consonant (asleep, not apple's double letter).
    if (prefix == "a" && (isVowelLetter(word[1]) || word[1] == word[2])) continue;
    prefixed = true;
    break;
  }
  const size_t primary = prefixed ? 1 : count == 2 ? 0 : count - 3;
  std::string stress(count, '0');
  stress[primary] = '1';
  if (primary >= 2) stress[primary - 2] = '2';
  return stress;
}

std::string spelledRhyme(std::string_view spelling) {
  const std::string word = lettersOnly(spelling);
  if (word.empty()) return {};
  const std::vector<VowelGroup> groups = soundedGroups(word);
  if (groups.empty()) return word;
  // From the group the guessed stress falls on; a y sounds as an i (kirtle, myrtle).
  const std::string stress = estimatedStress(word);
  size_t stressed = groups.size() - 1;
  const size_t lastStress = stress.find_last_of("12");
  if (stress.size() == groups.size() && lastStress != std::string::npos) stressed = lastStress;
  std::string tail = word.substr(groups[stressed].begin);
  std::replace(tail.begin(), tail.end(), 'y', 'i');
  return tail;
}

}  // namespace kovani::server::poetry
