/*
 * Looks words up in a sorted, front-coded list: each entry stores how many leading bytes it shares
 * with the previous word, its remaining bytes, and its pronunciations as one byte per sound.
 * Restart offsets let lookup binary-search to a block, then walk forward, rebuilding each word
 * from the one before. embedded() wraps the linked-in tables once, and phoneOrderMatches compares
 * the tables' phone order with kPhoneNames.
 */
#include "poetry/pronouncing_dictionary.h"

#include <string>

namespace kovani::server::poetry {

namespace table {
extern const char kPhoneOrder[];
extern const std::size_t kWordCount;
extern const std::size_t kEntryBytes;
extern const char kEntries[];
extern const std::uint32_t kRestarts[];
extern const std::size_t kRestartCount;
}  // namespace table

namespace {

// The low two bits hold the stress, with 3 meaning none, and the rest the phone index; byte 0x0D
// gives phone 3 with stress 1.
Sound decodeSound(unsigned char byte) {
  const int stress = byte & 3;
  return {static_cast<Phone>(byte >> 2),
          static_cast<std::int8_t>(stress == 3 ? Sound::kNoStress : stress)};
}

}  // namespace

const PronouncingDictionary& PronouncingDictionary::embedded() {
  // A function-local static is built on the first call and shared after it.
  static const PronouncingDictionary dictionary(
      std::string_view(table::kEntries, table::kEntryBytes), table::kRestarts, table::kRestartCount,
      table::kWordCount, table::kPhoneOrder);
  return dictionary;
}

PronouncingDictionary::PronouncingDictionary(std::string_view entries,
                                             const std::uint32_t* restarts, size_t restartCount,
                                             size_t wordCount, std::string_view phoneOrder)
    : entries_(entries),
      restarts_(restarts),
      restartCount_(restartCount),
      wordCount_(wordCount),
      phoneOrder_(phoneOrder) {}

bool PronouncingDictionary::phoneOrderMatches() const { return phoneOrder_ == kPhoneNames; }

size_t PronouncingDictionary::readEntry(size_t offset, std::string& word,
                                        std::vector<Pronunciation>* pronunciations) const {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(entries_[at]); };
  // Entry layout: shared-prefix length, rest length, rest bytes, pronunciation count, then per
  // pronunciation a length byte and that many sound bytes.
  const size_t shared = byte(offset);
  const size_t restLength = byte(offset + 1);
  // Truncating keeps the previous word's prefix, so `word` must hold the preceding entry; an entry
  // read at a restart offset is right only when its shared count is 0.
  word.resize(shared);
  word.append(entries_.substr(offset + 2, restLength));
  size_t at = offset + 2 + restLength;
  const size_t count = byte(at++);
  if (pronunciations) pronunciations->clear();
  for (size_t p = 0; p < count; ++p) {
    const size_t length = byte(at++);
    if (pronunciations) {
      Pronunciation sounds;
      sounds.reserve(length);
      for (size_t s = 0; s < length; ++s) sounds.push_back(decodeSound(byte(at + s)));
      pronunciations->push_back(std::move(sounds));
    }
    at += length;
  }
  // The offset of the next entry, so callers can walk without decoding pronunciations.
  return at;
}

std::vector<Pronunciation> PronouncingDictionary::lookup(std::string_view word) const {
  if (word.empty() || restartCount_ == 0) return {};
  // The last restart whose word is not after `word`.
  size_t low = 0, high = restartCount_;
  std::string current;
  // Keeps the restart at low no later than `word`; with 4 restarts the first probe is index 2.
  while (high - low > 1) {
    const size_t middle = (low + high) / 2;
    readEntry(restarts_[middle], current, nullptr);
    if (std::string_view(current) <= word)
      low = middle;
    else
      high = middle;
  }
  size_t offset = restarts_[low];
  // The last block runs to the end of the entries.
  const size_t end = low + 1 < restartCount_ ? restarts_[low + 1] : entries_.size();
  current.clear();
  while (offset < end) {
    const size_t next = readEntry(offset, current, nullptr);
    if (current == word) {
      std::vector<Pronunciation> pronunciations;
      // Decoding again is right because current already equals word, so the shared prefix is
      // intact.
      readEntry(offset, current, &pronunciations);
      return pronunciations;
    }
    // Entries are sorted, so once past `word` it cannot follow.
    if (std::string_view(current) > word) break;
    offset = next;
  }
  return {};
}

bool PronouncingDictionary::contains(std::string_view word) const { return !lookup(word).empty(); }

void PronouncingDictionary::forEach(
    const std::function<void(std::string_view, const std::vector<Pronunciation>&)>& visit) const {
  std::string word;
  std::vector<Pronunciation> pronunciations;
  size_t offset = 0;
  while (offset < entries_.size()) {
    offset = readEntry(offset, word, &pronunciations);
    visit(word, pronunciations);
  }
}

}  // namespace kovani::server::poetry
