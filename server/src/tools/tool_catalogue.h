#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kovani::server {

// The writing tools the desk may ask for by key, with the kinds of piece each reads, what a
// run costs and which account capability offers it. The catalogue is the desk's contract: it
// names every tool, built or not (see tool_readers.h for the ones this service runs).

enum class ToolFamily {
  review,       // rates, checks or analyses a whole piece; its result is kept under a short id
  report,       // one of the craft reports, named by the input's reportKey
  passageNote,  // a note on a selected passage; kept under a short id like a review
  readAloud,    // a recording of the piece
  analysis,     // the poem analysis behind the syllable gutter
  arc,          // the writing arc (served by routes of its own)
};

struct ToolEntry {
  std::string_view key;
  ToolFamily family;
  bool readsPoems = false;
  bool readsStories = false;
  int64_t baseCost = 0;
  std::string_view capability;
  size_t textLimit = 0;  // review tools: the most characters it reads; 0 for no limit of its own
};

// Every tool key, in the catalogue's order.
std::span<const ToolEntry> toolCatalogue();
// The tool of `key`, or nullptr for a key outside the catalogue.
const ToolEntry* toolNamed(std::string_view key);
bool readsKind(const ToolEntry& tool, std::string_view kind);

// The craft reports of the `report` tool.
struct ReportEntry {
  std::string_view key;
  bool readsPoems = false;
  bool readsStories = false;
  int64_t cost = 0;  // 0 for the reports computed from the text alone
};
std::span<const ReportEntry> reportCatalogue();
const ReportEntry* reportNamed(std::string_view key);

// Whether the whole text is sent with a review request to be quoted back (the `review_quote`
// capability). This service does not offer it yet.
inline constexpr bool kQuotingOffered = false;
// Without quoting, no review tool reads more than this many characters.
inline constexpr size_t kUnquotedReviewLimit = 30000;

// The length of a text for the limits and prices of tools: UTF-16 code units, a CR LF pair
// counted as one.
size_t toolTextLength(std::string_view text);

// The most characters a review tool reads: its own limit with quoting, else at most
// kUnquotedReviewLimit.
size_t reviewTextLimit(const ToolEntry& tool, bool quoting);
// The price of a review run of a text of `length` characters: 2 with quoting for a text over
// 30000 characters in a tool that reads that much, else 1.
int64_t reviewCost(const ToolEntry& tool, size_t length, bool quoting);

}  // namespace kovani::server
