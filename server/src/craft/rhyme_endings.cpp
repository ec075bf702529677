/*
 * Derives a RhymeEnding by scanning back from the end of a pronunciation for the last vowel and
 * the last stressed vowel. The scan skips a light final IY. The tail, last syllable and coda are
 * then appended as one byte per phone enum value.
 */
#include "craft/rhyme_endings.h"

namespace kovani::server::craft {

using poetry::Phone;
using poetry::Pronunciation;

namespace {

// Whether the vowel at `index` is a final IY with secondary stress after the primary stress.
bool isLightFinalY(const Pronunciation& pronunciation, size_t index) {
  // Only the very last sound can be light; an IY before a final consonant never is.
  if (index + 1 != pronunciation.size()) return false;
  const poetry::Sound& sound = pronunciation[index];
  if (sound.phone != Phone::IY || sound.stress != 2) return false;
  for (size_t i = 0; i < index; ++i)
    if (pronunciation[i].stress == 1) return true;
  return false;
}

}  // namespace

RhymeEnding rhymeEndingOf(const Pronunciation& pronunciation) {
  RhymeEnding ending;
  const size_t none = pronunciation.size();
  // size() serves as "not found" for both indexes.
  size_t last = none, stressed = none;
  for (size_t i = pronunciation.size(); i-- > 0;) {
    const poetry::Sound& sound = pronunciation[i];
    if (!sound.isVowel()) continue;
    if (last == none) last = i;
    // "company" (K AH1 M P AH0 N IY2): IY2 is light, AH0 is unstressed, AH1 is taken. The tail is
    // AH M P AH N IY, with 3 syllables and lastSyllable IY. lastStressed is false.
    if (sound.stress >= 1 && !isLightFinalY(pronunciation, i)) {
      stressed = i;
      break;
    }
  }
  // No stressed vowel: every field keeps its default and tail stays empty.
  if (stressed == none) return ending;
  ending.stressedVowel = pronunciation[stressed].phone;
  for (size_t i = stressed; i < pronunciation.size(); ++i) {
    Phone phone = pronunciation[i].phone;
    // Only an IH after the stressed vowel becomes AH; the stressed vowel itself is kept.
    if (i > stressed && phone == Phone::IH) phone = Phone::AH;
    ending.tail += static_cast<char>(phone);
    ending.tailSyllables += pronunciation[i].isVowel() ? 1 : 0;
  }
  ending.lastStressed = last == stressed;
  for (size_t i = last; i < pronunciation.size(); ++i) {
    ending.lastSyllable += static_cast<char>(pronunciation[i].phone);
    if (i > last) ending.coda += static_cast<char>(pronunciation[i].phone);
  }
  return ending;
}

}  // namespace kovani::server::craft
