#include "poetry/elisions.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace kovani::server::poetry {

namespace {

bool isUnstressedVowel(const Sound& sound) { return sound.isVowel() && sound.stress == 0; }

bool isDiphthong(Phone phone) {
  return phone == Phone::AY || phone == Phone::AW || phone == Phone::OY;
}

// The syllable (0-based) that the vowel at `at` makes.
int syllableAt(const Pronunciation& sounds, size_t at) {
  int syllable = 0;
  for (size_t i = 0; i < at; ++i) syllable += sounds[i].isVowel() ? 1 : 0;
  return syllable;
}

// What an elision does to the vowel it takes: drops it, or leaves a consonant in its place
// (ER leaves R, IY leaves Y).
struct Elision {
  std::optional<Phone> leaves;
};

// A rule looks at the vowel at `at` and, when it applies, says how that vowel goes.
using Rule = std::function<std::optional<Elision>(const Pronunciation&, size_t)>;

std::optional<Phone> leftOver(const Sound& vowel) {
  if (vowel.phone == Phone::ER) return Phone::R;
  return std::nullopt;
}

const std::vector<Rule>& rules() {
  static const std::vector<Rule> table = {
      // Gliding after a diphthong: fire, flower, tower, trial, vowel.
      [](const Pronunciation& s, size_t at) -> std::optional<Elision> {
        if (at == 0 || !isUnstressedVowel(s[at]) || !isDiphthong(s[at - 1].phone)) return {};
        if (s[at].phone == Phone::ER) return Elision{Phone::R};
        if (s[at].phone == Phone::AH && at + 1 < s.size() && s[at + 1].phone == Phone::L &&
            at + 2 == s.size())
          return Elision{};
        return {};
      },
      // ER before another vowel: every, wandering, memory, different.
      [](const Pronunciation& s, size_t at) -> std::optional<Elision> {
        if (at == 0 || !isUnstressedVowel(s[at]) || s[at].phone != Phone::ER) return {};
        if (s[at - 1].isVowel() || at + 1 >= s.size() || !s[at + 1].isVowel()) return {};
        if (s[at + 1].stress == 1) return {};
        return Elision{Phone::R};
      },
      // AH or IH between a consonant and L, R or N, before an unstressed vowel, after a
      // stressed syllable: family, desolate, listening, opening.
      [](const Pronunciation& s, size_t at) -> std::optional<Elision> {
        if (at < 2 || !isUnstressedVowel(s[at])) return {};
        if (s[at].phone != Phone::AH && s[at].phone != Phone::IH) return {};
        if (s[at - 1].isVowel() || at + 2 >= s.size()) return {};
        const Phone next = s[at + 1].phone;
        if (next != Phone::L && next != Phone::R && next != Phone::N) return {};
        if (!isUnstressedVowel(s[at + 2])) return {};
        // The nearest vowel before must be stressed.
        for (size_t back = at - 1; back-- > 0;) {
          if (!s[back].isVowel()) continue;
          if (s[back].stress == 0) return {};
          return Elision{};
        }
        return {};
      },
      // IY or IH gliding into an unstressed vowel: glorious, various, happier.
      [](const Pronunciation& s, size_t at) -> std::optional<Elision> {
        if (!isUnstressedVowel(s[at])) return {};
        if (s[at].phone != Phone::IY && s[at].phone != Phone::IH) return {};
        if (at + 1 >= s.size() || !isUnstressedVowel(s[at + 1])) return {};
        if (at == 0 || s[at - 1].isVowel()) return {};
        return Elision{Phone::Y};
      },
      // V + AH/IH + N at the end or before a consonant: heaven, given, even, heavenly.
      [](const Pronunciation& s, size_t at) -> std::optional<Elision> {
        if (at == 0 || !isUnstressedVowel(s[at])) return {};
        if (s[at].phone != Phone::AH && s[at].phone != Phone::IH) return {};
        if (s[at - 1].phone != Phone::V || at + 1 >= s.size() || s[at + 1].phone != Phone::N)
          return {};
        if (at + 2 < s.size() && s[at + 2].isVowel()) return {};
        return Elision{};
      },
  };
  return table;
}

Pronunciation replaced(const Pronunciation& sounds, size_t at, std::optional<Phone> with) {
  Pronunciation result(sounds.begin(), sounds.begin() + static_cast<long>(at));
  if (with) result.push_back({*with, Sound::kNoStress});
  result.insert(result.end(), sounds.begin() + static_cast<long>(at) + 1, sounds.end());
  return result;
}

void addUnique(std::vector<Pronunciation>& forms, const Pronunciation& form,
               const Pronunciation& full) {
  if (form == full || syllableCount(form) == 0) return;
  if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
}

}  // namespace

std::vector<Pronunciation> elidedForms(const Pronunciation& full) {
  std::vector<Pronunciation> forms;
  Pronunciation all;  // every rule at once, applied from the end so positions hold
  std::vector<std::pair<size_t, Elision>> applied;
  for (size_t at = 0; at < full.size(); ++at) {
    for (const Rule& rule : rules()) {
      if (const auto elision = rule(full, at)) {
        addUnique(forms, replaced(full, at, elision->leaves), full);
        applied.emplace_back(at, *elision);
        break;
      }
    }
  }
  if (applied.size() > 1) {
    all = full;
    // Two neighbouring vowels both elided would leave too little; keep every other one.
    size_t lastAt = static_cast<size_t>(-1);
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
      if (lastAt != static_cast<size_t>(-1) && lastAt - it->first <= 2) continue;
      all = replaced(all, it->first, it->second.leaves);
      lastAt = it->first;
    }
    addUnique(forms, all, full);
  }
  return forms;
}

Pronunciation elideAt(const Pronunciation& full, int syllable) {
  for (size_t at = 0; at < full.size(); ++at) {
    if (!full[at].isVowel() || syllableAt(full, at) != syllable) continue;
    if (full[at].stress != 0) return full;
    for (const Rule& rule : rules())
      if (const auto elision = rule(full, at)) return replaced(full, at, elision->leaves);
    return replaced(full, at, leftOver(full[at]));
  }
  return full;
}

}  // namespace kovani::server::poetry
