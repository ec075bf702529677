/*
 * Converts between ARPAbet text and lists of Sound, and reads stress digits and syllable counts
 * from those lists. Phone names come from one space-separated string, split once into a table
 * indexed by the enum's numeric value, so that string's order must match the Phone enum. Parsing
 * and printing both use this table. Vowels are recognised as the sounds that carry a stress.
 */
#include "poetry/sounds.h"

#include <array>

namespace kovani::server::poetry {

const char kPhoneNames[] =
    "AA AE AH AO AW AY B CH D DH EH ER EY F G HH IH IY JH K L M N NG OW OY P R S SH T TH UH UW V "
    "W Y Z ZH";

namespace {

// Each split takes the text up to the next space. After the last name, `rest` is empty, so any
// table slots left over stay empty views.
std::array<std::string_view, kPhoneCount> splitNames() {
  std::array<std::string_view, kPhoneCount> names{};
  std::string_view rest = kPhoneNames;
  for (auto& name : names) {
    const size_t space = rest.find(' ');
    name = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return names;
}

const std::array<std::string_view, kPhoneCount>& names() {
  // The table is built on the first call; initialising a function-local static is thread-safe in
  // C++11 and later.
  static const auto table = splitNames();
  return table;
}

}  // namespace

bool isVowelPhone(Phone phone) {
  switch (phone) {
    case Phone::AA:
    case Phone::AE:
    case Phone::AH:
    case Phone::AO:
    case Phone::AW:
    case Phone::AY:
    case Phone::EH:
    case Phone::ER:
    case Phone::EY:
    case Phone::IH:
    case Phone::IY:
    case Phone::OW:
    case Phone::OY:
    case Phone::UH:
    case Phone::UW:
      return true;
    default:
      return false;
  }
}

std::string_view phoneName(Phone phone) { return names()[static_cast<size_t>(phone)]; }

Pronunciation parsePronunciation(std::string_view text) {
  Pronunciation sounds;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ' ') ++end;
    // Only trailing spaces were left, so parsing ends here.
    if (end == at) break;
    std::string_view token = text.substr(at, end - at);
    at = end;
    std::int8_t stress = Sound::kNoStress;
    // A final digit from 0 to 2 is read as the stress: "EH1" gives EH with stress 1, while "HH"
    // keeps kNoStress.
    if (token.back() >= '0' && token.back() <= '2') {
      stress = static_cast<std::int8_t>(token.back() - '0');
      token.remove_suffix(1);
    }
    bool found = false;
    for (int i = 0; i < kPhoneCount; ++i) {
      if (names()[i] != token) continue;
      const auto phone = static_cast<Phone>(i);
      // A vowel without a digit, or a consonant with one, empties the whole result. An unknown
      // token does the same at the check below.
      if (isVowelPhone(phone) != (stress != Sound::kNoStress)) return {};
      sounds.push_back({phone, stress});
      found = true;
      break;
    }
    if (!found) return {};
  }
  return sounds;
}

std::string pronunciationText(const Pronunciation& pronunciation) {
  std::string text;
  for (const Sound& sound : pronunciation) {
    if (!text.empty()) text += ' ';
    text += phoneName(sound.phone);
    // Only vowels get a digit, so printing a parsed text gives back its tokens joined by single
    // spaces.
    if (sound.isVowel()) text += static_cast<char>('0' + sound.stress);
  }
  return text;
}

std::string stressDigits(const Pronunciation& pronunciation) {
  std::string digits;
  for (const Sound& sound : pronunciation)
    if (sound.isVowel()) digits += static_cast<char>('0' + sound.stress);
  return digits;
}

int syllableCount(const Pronunciation& pronunciation) {
  int count = 0;
  for (const Sound& sound : pronunciation) count += sound.isVowel() ? 1 : 0;
  return count;
}

}  // namespace kovani::server::poetry
