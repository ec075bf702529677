#include "tools/scansion_corrections.h"

#include <locale.h>
#include <wctype.h>

#include "desk/owned_records.h"
#include "text/document_text.h"

namespace kovani::server {

namespace {

// One code point of UTF-8 at `at` (the JSON parser has checked the encoding); its width in
// `width`.
char32_t codePointAt(std::string_view text, size_t at, size_t& width) {
  const auto lead = static_cast<unsigned char>(text[at]);
  width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (width == 1) return lead;
  char32_t value = lead & (0xFF >> (width + 1));
  for (size_t i = 1; i < width && at + i < text.size(); ++i)
    value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return value;
}

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019' || c == U'\u2018'; }

// Unicode letters, as the C library classifies them in its built-in UTF-8 locale (its
// alphabetic class is the Unicode letters and a few marks and digits of other scripts).
bool isLetter(char32_t c) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return unicode != locale_t{} && iswalpha_l(static_cast<wint_t>(c), unicode) != 0;
}

}  // namespace

bool isCorrectionWord(std::string_view word) {
  const size_t length = utf16Length(std::string(word));
  if (length < 1 || length > 50) return false;
  size_t at = 0;
  size_t width = 0;
  if (isApostrophe(codePointAt(word, at, width))) at += width;
  if (at >= word.size() || !isLetter(codePointAt(word, at, width))) return false;
  for (at += width; at < word.size(); at += width) {
    const char32_t c = codePointAt(word, at, width);
    if (!isLetter(c) && !isApostrophe(c) && c != U'-') return false;
  }
  return true;
}

poetry::SyllableCorrections correctionsOf(Storage& storage, int64_t draftId) {
  poetry::SyllableCorrections corrections;
  for (const ScansionOverride& stored : storage.scansion().list(draftId)) {
    corrections[stored.wordKey] = {static_cast<int>(stored.syllables), stored.stress};
  }
  return corrections;
}

Outcome<poetry::SyllableCorrections> setCorrection(Storage& storage, int64_t userId,
                                                   int64_t draftId, const std::string& word,
                                                   std::optional<int64_t> syllables) {
  return decidedInTransaction(storage, [&] {
    ownedDraft(storage, userId, draftId);
    const std::string key = poetry::correctionKey(word);
    if (!syllables) {
      storage.scansion().remove(draftId, key);
    } else {
      poetry::SyllableCorrections held = correctionsOf(storage, draftId);
      if (!held.count(key) && static_cast<int64_t>(held.size()) >= kMaxCorrectionsPerDraft)
        decline(RefusalKind::tooManyCorrections);
      // A new count replaces the word's stress too: the reader derives it for the new count.
      storage.scansion().set(draftId, {key, *syllables, std::nullopt});
    }
    return correctionsOf(storage, draftId);
  });
}

}  // namespace kovani::server
