#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "poetry/sounds.h"

namespace kovani::server::poetry {

// The CMU Pronouncing Dictionary, compiled into the service as one table (built from the npm
// package by server/dictionary/make-table.mjs). Read-only and safe to share between threads.
class PronouncingDictionary {
 public:
  // The table built into the service.
  static const PronouncingDictionary& embedded();

  // The pronunciations of `word` (lower case, as the dictionary spells it: letters,
  // apostrophes, hyphens and dots), the usual one first; empty when the word is not listed.
  std::vector<Pronunciation> lookup(std::string_view word) const;

  // True when `word` is listed.
  bool contains(std::string_view word) const;

  // Calls `visit` for every word in byte order with its pronunciations.
  void forEach(
      const std::function<void(std::string_view word,
                               const std::vector<Pronunciation>& pronunciations)>& visit) const;

  // The number of words listed.
  size_t wordCount() const { return wordCount_; }

  // True when the table's phone order is the one `Phone` is numbered in; a table written by a
  // generator that disagrees would read every word wrongly.
  bool phoneOrderMatches() const;

 private:
  PronouncingDictionary(std::string_view entries, const std::uint32_t* restarts,
                        size_t restartCount, size_t wordCount, std::string_view phoneOrder);

  // Reads the entry at `offset`. `word` holds the word of the entry before it (an entry
  // keeps only what differs from it) and is left holding this entry's word. Fills
  // `pronunciations` when given; returns the offset of the next entry.
  size_t readEntry(size_t offset, std::string& word,
                   std::vector<Pronunciation>* pronunciations) const;

  std::string_view entries_;
  const std::uint32_t* restarts_;
  size_t restartCount_;
  size_t wordCount_;
  std::string_view phoneOrder_;
};

}  // namespace kovani::server::poetry
