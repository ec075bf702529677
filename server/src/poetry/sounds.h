#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovani::server::poetry {

// The phones of American English as the pronouncing dictionary writes them (ARPAbet), in the
// dictionary table's order.
// clang-format off
enum class Phone : std::uint8_t {
  AA, AE, AH, AO, AW, AY, B, CH, D, DH, EH, ER, EY, F, G, HH, IH, IY, JH, K,
  L, M, N, NG, OW, OY, P, R, S, SH, T, TH, UH, UW, V, W, Y, Z, ZH,
};
// clang-format on
inline constexpr int kPhoneCount = 39;

// The phone names in enum order, separated by single spaces.
extern const char kPhoneNames[];

// One sound of a pronunciation: a phone and, for a vowel, its stress (0 unstressed, 1 primary,
// 2 secondary). Consonants carry kNoStress.
struct Sound {
  static constexpr std::int8_t kNoStress = -1;
  Phone phone;
  std::int8_t stress = kNoStress;

  bool isVowel() const { return stress != kNoStress; }
  bool operator==(const Sound&) const = default;
};

using Pronunciation = std::vector<Sound>;

// True for the fifteen vowel phones.
bool isVowelPhone(Phone phone);

// The name of a phone ("AA", "ZH").
std::string_view phoneName(Phone phone);

// Parses "HH EH1 V AH0 N"; a token that is no phone, or a vowel without stress, makes the
// result empty.
Pronunciation parsePronunciation(std::string_view text);

// "HH EH1 V AH0 N" back again.
std::string pronunciationText(const Pronunciation& pronunciation);

// One digit per vowel: "10" for heaven.
std::string stressDigits(const Pronunciation& pronunciation);

// The number of vowels, which is the number of syllables.
int syllableCount(const Pronunciation& pronunciation);

}  // namespace kovani::server::poetry
