/*
 * Holds the fixed tables of tools and reports and answers key lookups, kind checks, text lengths,
 * review text limits and review costs from them. The lookups scan a table and return pointers into
 * it, so the pointers stay valid for the life of the program.
 */
#include "tools/tool_catalogue.h"

#include <algorithm>
#include <iterator>

#include "text/document_text.h"

namespace kovani::server {

namespace {

constexpr ToolEntry kTools[] = {
    {"passage-feedback", ToolFamily::passageNote, true, true, 1, "passage_feedback"},
    {"report", ToolFamily::report, true, true, 1, "reports"},
    {"poem-rater", ToolFamily::review, true, false, 1, "submit_review", 15000},
    {"poem-checker", ToolFamily::review, true, false, 1, "submit_review", 10000},
    {"poem-analyzer", ToolFamily::review, true, false, 1, "submit_review", 10000},
    {"story-rater", ToolFamily::review, false, true, 1, "submit_review", 60000},
    {"story-checker", ToolFamily::review, false, true, 1, "submit_review", 60000},
    {"story-analyzer", ToolFamily::review, false, true, 1, "submit_review", 30000},
    {"read-aloud", ToolFamily::readAloud, true, true, 1, "read_aloud"},
    {"analyze", ToolFamily::analysis, true, false, 0, "craft"},
    {"arc", ToolFamily::arc, true, true, 3, "arc"},
};

constexpr ReportEntry kReports[] = {
    {"echoes", true, true, 0},
    {"rhythm", true, true, 0},
    {"pacing", true, true, 0},
    {"meter-wobble", true, false, 0},
    {"dialogue-tags", false, true, 0},
    {"cliched-rhymes", true, false, 1},
    {"abstract-concrete", true, false, 1},
    {"benchmark", true, false, 1},
};

// Over this length a quoted review costs 2 credits.
constexpr size_t kLongTextForQuote = 30000;

}  // namespace

std::span<const ToolEntry> toolCatalogue() { return kTools; }

// Returns null for an unknown key; keys are compared exactly, byte for byte.
const ToolEntry* toolNamed(std::string_view key) {
  const auto found = std::find_if(std::begin(kTools), std::end(kTools),
                                  [&](const ToolEntry& tool) { return tool.key == key; });
  return found == std::end(kTools) ? nullptr : &*found;
}

// A kind other than "poem" or "story" is read by no tool.
bool readsKind(const ToolEntry& tool, std::string_view kind) {
  return (kind == "poem" && tool.readsPoems) || (kind == "story" && tool.readsStories);
}

std::span<const ReportEntry> reportCatalogue() { return kReports; }

const ReportEntry* reportNamed(std::string_view key) {
  const auto found = std::find_if(std::begin(kReports), std::end(kReports),
                                  [&](const ReportEntry& report) { return report.key == key; });
  return found == std::end(kReports) ? nullptr : &*found;
}

// A CRLF pair counts as one unit, as a lone LF would: "a\r\nb" is 4 units less 1, so 3.
size_t toolTextLength(std::string_view text) {
  size_t pairs = 0;
  for (size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
    ++pairs;
  return utf16Length(std::string(text)) - pairs;
}

size_t reviewTextLimit(const ToolEntry& tool, bool quoting) {
  // Quoting allows the tool's whole limit; without quoting, the limit is the smaller of the tool's
  // limit and kUnquotedReviewLimit.
  return quoting ? tool.textLimit : std::min(tool.textLimit, kUnquotedReviewLimit);
}

int64_t reviewCost(const ToolEntry& tool, size_t length, bool quoting) {
  // The cost is 2 only when all three hold: the review quotes, the tool's limit exceeds 30000, and
  // the text is longer than 30000 units. Example: story-rater quoting 45000 units costs 2, while
  // poem-rater, with a limit of 15000, always costs 1.
  return quoting && tool.textLimit > kLongTextForQuote && length > kLongTextForQuote ? 2 : 1;
}

}  // namespace kovani::server
