/*
 * Holds the reader tables behind ToolReaders and builds the service's shared set. readerOf keys
 * report runs by the input's report key and every other tool by its catalogue key; capabilities
 * derives what is offered from which tables are filled.
 */
#include "tools/tool_readers.h"

#include <algorithm>

#include "poetry/analysis_result.h"
#include "reports/craft_reports.h"

namespace kovani::server {

ToolReaders& ToolReaders::add(std::string_view toolKey, ToolReader reader) {
  tools_.insert_or_assign(std::string(toolKey), std::move(reader));
  return *this;
}

ToolReaders& ToolReaders::addReport(std::string_view reportKey, ToolReader reader) {
  reports_.insert_or_assign(std::string(reportKey), std::move(reader));
  return *this;
}

const ToolReader* ToolReaders::readerOf(const ToolEntry& tool, const ToolInput& input) const {
  if (tool.family == ToolFamily::report) {
    // A report run without a report key has no reader, so it is treated as not built.
    if (!input.reportKey) return nullptr;
    const auto found = reports_.find(*input.reportKey);
    return found == reports_.end() ? nullptr : &found->second;
  }
  const auto found = tools_.find(tool.key);
  return found == tools_.end() ? nullptr : &found->second;
}

std::vector<std::string> ToolReaders::capabilities() const {
  std::vector<std::string> offered;
  for (const ToolEntry& tool : toolCatalogue()) {
    // The report tool counts as built once any report has a reader, whatever key a run later
    // names.
    const bool built =
        tool.family == ToolFamily::report ? !reports_.empty() : tools_.count(tool.key) > 0;
    const std::string capability(tool.capability);
    if (built && std::find(offered.begin(), offered.end(), capability) == offered.end())
      offered.push_back(capability);
  }
  return offered;
}

const ToolReaders& builtToolReaders() {
  // A static local, so the tables are built on the first call and shared by every later one.
  static const ToolReaders readers = [] {
    ToolReaders built;
    built.add("analyze", [](const ToolSubject& subject) {
      return poetry::analysisResult(subject.text, subject.corrections, subject.formSlug);
    });
    for (const ReportEntry& report : reportCatalogue()) {
      // Reports that reports::isComputedReport rejects get no reader, so runs naming them are
      // refused as not available.
      if (!reports::isComputedReport(report.key)) continue;
      built.addReport(report.key, [key = report.key](const ToolSubject& subject) {
        return reports::computedReport(key, subject.kind, subject.text);
      });
    }
    return built;
  }();
  return readers;
}

}  // namespace kovani::server
