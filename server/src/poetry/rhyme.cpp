#include "poetry/rhyme.h"

#include <algorithm>
#include <array>

#include "poetry/spelling_estimate.h"

namespace kovani::server::poetry {

namespace {

constexpr size_t kGroupReach = 4;  // a rhyme group stays open this many lines after its last
constexpr double kSchemeShare = 1.0 / 3.0;
constexpr double kRhymedShare = 0.25;
constexpr size_t kNoGroup = static_cast<size_t>(-1);

// Unstressed vowels after the stressed one sound alike in a rhyme (spirit / merit).
Phone reduced(Phone phone) { return phone == Phone::IH ? Phone::AH : phone; }

// How a pronunciation ends, for comparing rhymes.
struct Ending {
  std::vector<Phone> tail;          // from the last stressed vowel on, stress dropped
  Phone stressedVowel = Phone::AH;  // the vowel that starts the tail
  std::vector<Phone> lastSyllable;  // the last vowel and the consonants after it
  int lastStress = 0;               // the last vowel's stress
  std::vector<Phone> coda;          // the consonants after the last vowel
  int tailSyllables = 0;
};

Ending endingOf(const Pronunciation& sounds) {
  Ending ending;
  size_t stressed = sounds.size(), last = sounds.size();
  for (size_t i = sounds.size(); i-- > 0;) {
    if (!sounds[i].isVowel()) continue;
    if (last == sounds.size()) last = i;
    if (sounds[i].stress >= 1) {
      stressed = i;
      break;
    }
  }
  if (last == sounds.size()) return ending;  // no vowel at all
  if (stressed == sounds.size()) stressed = last;
  ending.stressedVowel = sounds[stressed].phone;
  for (size_t i = stressed; i < sounds.size(); ++i) {
    ending.tail.push_back(i == stressed ? sounds[i].phone : reduced(sounds[i].phone));
    ending.tailSyllables += sounds[i].isVowel() ? 1 : 0;
  }
  ending.lastStress = sounds[last].stress;
  for (size_t i = last; i < sounds.size(); ++i) {
    ending.lastSyllable.push_back(sounds[i].phone);
    if (i > last) ending.coda.push_back(sounds[i].phone);
  }
  return ending;
}

// Consonants that close a slant rhyme alike: the same sound voiced or not (grace / ways,
// light / ride), and the nasals (time / mine).
int consonantKin(Phone phone) {
  switch (phone) {
    case Phone::M:
    case Phone::N:
    case Phone::NG:
      return 1;
    case Phone::P:
    case Phone::B:
      return 2;
    case Phone::T:
    case Phone::D:
      return 3;
    case Phone::K:
    case Phone::G:
      return 4;
    case Phone::F:
    case Phone::V:
      return 5;
    case Phone::TH:
    case Phone::DH:
      return 6;
    case Phone::S:
    case Phone::Z:
      return 7;
    case Phone::SH:
    case Phone::ZH:
      return 8;
    case Phone::CH:
    case Phone::JH:
      return 9;
    default:
      return 10 + static_cast<int>(phone);
  }
}

bool isReducedVowel(Phone phone) { return phone == Phone::AH || phone == Phone::IH; }

RhymeMatch matchOf(const Ending& a, const Ending& b) {
  if (a.tail.empty() || b.tail.empty()) return RhymeMatch::None;
  if (a.tail == b.tail) return RhymeMatch::Perfect;
  if ((a.lastStress == 0) != (b.lastStress == 0)) {
    if (a.lastSyllable == b.lastSyllable) return RhymeMatch::Unstressed;
    // A reduced vowel before the same closing sounds, against a short vowel it reduces from:
    // less / gentleness, spent / eloquent.
    const Ending& weak = a.lastStress == 0 ? a : b;
    const Ending& strong = a.lastStress == 0 ? b : a;
    const Phone strongVowel = strong.lastSyllable.front();
    const bool shortVowel =
        strongVowel == Phone::EH || strongVowel == Phone::IH || strongVowel == Phone::AH;
    if (isReducedVowel(weak.lastSyllable.front()) && shortVowel && !weak.coda.empty() &&
        weak.coda == strong.coda)
      return RhymeMatch::Unstressed;
  }
  // Older verse rhymes a final unstressed -y with a stressed "eye" (symmetry / eye).
  auto yWithEye = [](const Ending& unstressed, const Ending& stressed) {
    return unstressed.lastStress == 0 && unstressed.lastSyllable == std::vector<Phone>{Phone::IY} &&
           stressed.tail == std::vector<Phone>{Phone::AY};
  };
  if (!a.coda.empty() && a.coda == b.coda) return RhymeMatch::Consonance;
  if (yWithEye(a, b) || yWithEye(b, a)) return RhymeMatch::Assonance;
  if (a.tailSyllables == b.tailSyllables && a.stressedVowel == b.stressedVowel &&
      a.coda.size() == b.coda.size() &&
      std::equal(a.coda.begin(), a.coda.end(), b.coda.begin(),
                 [](Phone x, Phone y) { return consonantKin(x) == consonantKin(y); }))
    return RhymeMatch::Assonance;
  return RhymeMatch::None;
}

// The word a rhyme is heard on: the spelling without apostrophes, of the last part of a
// hyphenated word.
std::string rhymingWord(const std::string& spelling) {
  std::string word = spelling.substr(spelling.find_last_of('-') + 1);
  word.erase(std::remove(word.begin(), word.end(), '\''), word.end());
  return word;
}

std::string letterName(size_t index) {
  std::string name;
  // A, …, Z, AA, AB, …: a bijective base-26 numeral.
  ++index;
  while (index > 0) {
    --index;
    name.insert(name.begin(), static_cast<char>('A' + index % 26));
    index /= 26;
  }
  return name;
}

// What a line-end word brings to a rhyme, worked out once.
struct RhymeSound {
  std::string word;
  std::vector<Ending> endings;  // one per pronunciation
  std::string spelled;
};

RhymeSound soundOf(const WordReading& reading) {
  RhymeSound sound{rhymingWord(reading.spelling), {}, spelledRhyme(reading.spelling)};
  for (const Pronunciation& pronunciation : reading.pronunciations)
    sound.endings.push_back(endingOf(pronunciation));
  return sound;
}

RhymeMatch matchOf(const RhymeSound& a, const RhymeSound& b) {
  if (a.word == b.word) return RhymeMatch::None;
  RhymeMatch best = RhymeMatch::None;
  for (const Ending& first : a.endings)
    for (const Ending& second : b.endings) best = std::max(best, matchOf(first, second));
  if (best == RhymeMatch::Perfect) return best;
  // The spelling speaks when a sound is unknown; for the eye rhymes of older verse
  // (brow / glow) it still counts as a slant.
  if (a.spelled.size() >= 2 && a.spelled == b.spelled) {
    const bool unknownSound = a.endings.empty() || b.endings.empty();
    best = std::max(best, unknownSound ? RhymeMatch::Perfect : RhymeMatch::Assonance);
  }
  return best;
}

// The matches between a poem's line ends, those near enough to rhyme worked out once.
class LineMatches {
 public:
  explicit LineMatches(const std::vector<RhymeLine>& lines) : sounds_(lines.size()) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].endWord) sounds_[i] = soundOf(*lines[i].endWord);
    near_.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      near_[i].fill(RhymeMatch::None);
      if (!sounds_[i]) continue;
      for (size_t d = 1; d <= kNear && i + d < lines.size(); ++d)
        if (sounds_[i + d]) near_[i][d] = matchOf(*sounds_[i], *sounds_[i + d]);
    }
  }

  RhymeMatch between(size_t x, size_t y) const {
    const size_t earlier = std::min(x, y), later = std::max(x, y);
    if (later - earlier <= kNear) return near_[earlier][later - earlier];
    if (!sounds_[earlier] || !sounds_[later]) return RhymeMatch::None;
    return matchOf(*sounds_[earlier], *sounds_[later]);
  }

 private:
  static constexpr size_t kNear = 2 * kGroupReach;
  std::vector<std::optional<RhymeSound>> sounds_;
  std::vector<std::array<RhymeMatch, kNear + 1>> near_;
};

// Lines grouped by rhyme: each group's lines in order, and each line's group (kNoGroup for a
// line without an end word). A group emptied by a merge stays, empty.
struct Grouping {
  std::vector<std::vector<size_t>> groups;
  std::vector<size_t> groupOf;
};

// Perfect rhymes: a line joins the living group it rhymes with (the latest when several).
Grouping perfectGroups(const std::vector<RhymeLine>& lines, const LineMatches& matches) {
  Grouping grouping{{}, std::vector<size_t>(lines.size(), kNoGroup)};
  auto& groups = grouping.groups;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].endWord) continue;
    size_t chosen = kNoGroup;
    for (size_t g = 0; g < groups.size(); ++g) {
      if (groups[g].back() + kGroupReach < i) continue;
      const bool rhymes = std::any_of(groups[g].begin(), groups[g].end(), [&](size_t member) {
        return matches.between(member, i) == RhymeMatch::Perfect;
      });
      if (rhymes && (chosen == kNoGroup || groups[g].back() > groups[chosen].back())) chosen = g;
    }
    if (chosen == kNoGroup) {
      chosen = groups.size();
      groups.emplace_back();
    }
    groups[chosen].push_back(i);
    grouping.groupOf[i] = chosen;
  }
  return grouping;
}

// True when enough lines have a perfect or unstressed rhyme close by for the weaker matches
// to be taken as the poet's: in unrhymed verse, chance consonance is everywhere.
bool isRhymed(const std::vector<RhymeLine>& lines, const LineMatches& matches) {
  size_t paired = 0, judged = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].endWord) continue;
    ++judged;
    for (size_t d = 1; d <= kGroupReach; ++d) {
      const bool before = i >= d && matches.between(i - d, i) >= RhymeMatch::Unstressed;
      const bool after =
          i + d < lines.size() && matches.between(i, i + d) >= RhymeMatch::Unstressed;
      if (before || after) {
        ++paired;
        break;
      }
    }
  }
  return judged > 0 && static_cast<double>(paired) >= kRhymedShare * static_cast<double>(judged);
}

// Each line still alone joins its closest match within reach in its stanza: the strongest
// match first, another lone line before a formed group, then the nearest.
void joinLoneLines(const std::vector<RhymeLine>& lines, const LineMatches& matches,
                   Grouping& grouping) {
  auto& groups = grouping.groups;
  auto& groupOf = grouping.groupOf;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (groupOf[i] == kNoGroup || groups[groupOf[i]].size() != 1) continue;
    size_t best = kNoGroup;
    RhymeMatch bestMatch = RhymeMatch::None;
    bool bestAlone = false;
    size_t bestDistance = 0;
    for (size_t d = 1; d <= kGroupReach; ++d) {
      for (size_t j : {i - d, i + d}) {
        if (j >= lines.size() || groupOf[j] == kNoGroup) continue;  // i - d wraps past 0
        if (lines[j].stanza != lines[i].stanza) continue;
        const RhymeMatch match = matches.between(i, j);
        if (match == RhymeMatch::None) continue;
        const bool alone = groups[groupOf[j]].size() == 1;
        const bool better = match > bestMatch || (match == bestMatch && alone && !bestAlone);
        const bool tie = match == bestMatch && alone == bestAlone;
        if (best == kNoGroup || better || (tie && d < bestDistance)) {
          best = j;
          bestMatch = match;
          bestAlone = alone;
          bestDistance = d;
        }
      }
    }
    if (best == kNoGroup) continue;
    const size_t from = groupOf[i], to = groupOf[best];
    groups[to].push_back(i);
    std::sort(groups[to].begin(), groups[to].end());
    groups[from].clear();
    groupOf[i] = to;
  }
}

// A group the weaker matches extended may now reach a perfect rhyme that came too late for
// it before (seen / been … serene): such groups merge.
void mergeReachingGroups(const LineMatches& matches, Grouping& grouping) {
  auto& groups = grouping.groups;
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t second = 0; second < groups.size() && !merged; ++second) {
      if (groups[second].empty()) continue;
      const size_t start = groups[second].front();
      // Only a group with a line in reach before this one's first can take it.
      for (size_t back = 1; back <= kGroupReach && back <= start && !merged; ++back) {
        const size_t first = grouping.groupOf[start - back];
        if (first == kNoGroup || first == second || groups[first].front() >= start) continue;
        bool rhymes = false;
        for (size_t a : groups[first])
          for (size_t b : groups[second])
            rhymes = rhymes || matches.between(a, b) == RhymeMatch::Perfect;
        if (!rhymes) continue;
        for (size_t member : groups[second]) {
          groups[first].push_back(member);
          grouping.groupOf[member] = first;
        }
        std::sort(groups[first].begin(), groups[first].end());
        groups[second].clear();
        merged = true;
      }
    }
  }
}

// Letters for the groups of two lines or more, and the scheme when enough lines rhyme.
RhymeScheme schemeOf(const std::vector<RhymeLine>& lines, const Grouping& grouping) {
  RhymeScheme result;
  result.letters.assign(lines.size(), std::nullopt);
  std::vector<std::optional<std::string>> letterOfGroup(grouping.groups.size());
  size_t nextLetter = 0, rhyming = 0, judged = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t g = grouping.groupOf[i];
    if (g == kNoGroup) continue;
    ++judged;
    if (grouping.groups[g].size() < 2) continue;
    if (!letterOfGroup[g]) letterOfGroup[g] = letterName(nextLetter++);
    result.letters[i] = letterOfGroup[g];
    ++rhyming;
  }
  if (judged == 0 || static_cast<double>(rhyming) < kSchemeShare * static_cast<double>(judged))
    return result;
  std::string scheme;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].stanza != lines[i - 1].stanza) scheme += ' ';
    scheme += result.letters[i] ? *result.letters[i] : "x";
  }
  result.scheme = scheme;
  return result;
}

}  // namespace

RhymeMatch rhymeBetween(const WordReading& a, const WordReading& b) {
  return matchOf(soundOf(a), soundOf(b));
}

RhymeScheme rhymeSchemeOf(const std::vector<RhymeLine>& lines) {
  const LineMatches matches(lines);
  Grouping grouping = perfectGroups(lines, matches);
  if (isRhymed(lines, matches)) joinLoneLines(lines, matches, grouping);
  mergeReachingGroups(matches, grouping);
  return schemeOf(lines, grouping);
}

}  // namespace kovani::server::poetry
