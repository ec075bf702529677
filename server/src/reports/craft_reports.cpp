#include "reports/craft_reports.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "poetry/analysis_result.h"
#include "reports/dialogue_tags.h"
#include "reports/echoes.h"
#include "reports/meter_wobble.h"
#include "reports/pacing.h"
#include "reports/piece_text.h"
#include "reports/rhythm.h"
#include "text/document_text.h"

namespace kovani::server::reports {

namespace {

struct ComputedReport {
  std::string_view key;
  std::string_view name;  // as the notes call it
  bool readsPoems;
  bool readsStories;
};

constexpr ComputedReport kReports[] = {
    {"echoes", "echoes report", true, true},
    {"rhythm", "rhythm report", true, true},
    {"pacing", "pacing report", true, true},
    {"meter-wobble", "meter wobble report", true, false},
    {"dialogue-tags", "dialogue tags report", false, true},
};

const ComputedReport* reportOf(std::string_view key) {
  for (const ComputedReport& report : kReports)
    if (report.key == key) return &report;
  return nullptr;
}

// 20512 → "20,512".
std::string grouped(size_t number) {
  std::string digits = std::to_string(number);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

nlohmann::json declined(const ComputedReport& report, std::string_view error,
                        const std::string& note) {
  return {{"report", report.key}, {"ok", false}, {"error", error}, {"note", note}};
}

std::string wrongKindNote(const ComputedReport& report, std::string_view kind) {
  const char* reads = report.readsPoems && report.readsStories ? "poems and stories"
                      : report.readsPoems                      ? "poems"
                                                               : "stories";
  std::string note = "The " + std::string(report.name) + " reads " + reads + " only";
  if (kind == "poem" || kind == "story") note += "; this piece is a " + std::string(kind);
  return note + ".";
}

// The length the piece limits count: UTF-16 code units, a CR LF pair as one.
size_t limitLength(std::string_view text) {
  size_t pairs = 0;
  for (size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
    ++pairs;
  return utf16Length(std::string(text)) - pairs;
}

}  // namespace

bool isComputedReport(std::string_view reportKey) { return reportOf(reportKey) != nullptr; }

nlohmann::json computedReport(std::string_view reportKey, std::string_view kind,
                              std::string_view text) {
  const ComputedReport* report = reportOf(reportKey);
  if (!report) throw std::invalid_argument("computedReport: not a computed report");

  std::optional<PieceKind> pieceKind;
  if (kind == "poem" && report->readsPoems) pieceKind = PieceKind::poem;
  if (kind == "story" && report->readsStories) pieceKind = PieceKind::story;
  if (!pieceKind) return declined(*report, "wrong-kind", wrongKindNote(*report, kind));

  const std::string kindName(kind);
  const size_t limit = pieceLimit(kindName);
  const size_t length = limitLength(text);
  if (length > limit) {
    return declined(*report, "too-long",
                    "This " + kindName + " has " + grouped(length) + " characters; " + "the " +
                        std::string(report->name) + " reads " +
                        (*pieceKind == PieceKind::poem ? "poems" : "stories") + " of up to " +
                        grouped(limit) + ".");
  }

  const PieceText piece = readPiece(text, *pieceKind);
  if (piece.words.empty()) {
    return declined(*report, "empty",
                    "There are no words here yet: write a few " +
                        std::string(*pieceKind == PieceKind::poem ? "lines" : "sentences") +
                        ", then run the " + std::string(report->name) + " again.");
  }

  if (reportKey == "echoes") return echoesReport(piece, *pieceKind);
  if (reportKey == "rhythm") return rhythmReport(piece, *pieceKind);
  if (reportKey == "pacing") return pacingReport(piece, *pieceKind);
  if (reportKey == "meter-wobble") return meterWobbleReport(text, poetry::sharedPoemReader());
  return dialogueTagsReport(piece);
}

}  // namespace kovani::server::reports
