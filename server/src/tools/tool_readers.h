#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "poetry/poem_reader.h"
#include "tools/tool_catalogue.h"
#include "tools/tool_requests.h"

namespace kovani::server {

// What a tool reads: the piece as the service holds it at the run's revision, and the run's
// input.
struct ToolSubject {
  std::string_view kind;  // "poem" or "story"
  std::string_view text;  // the draft's plain text
  const std::optional<std::string>& formSlug;
  const poetry::SyllableCorrections& corrections;
  const ToolInput& input;
};

// Makes a tool's result from its subject: the whole result for most tools; for a review tool
// its verdict, which the run wraps with the stored run's short id and version; for a passage
// note the note. A reader may decline the run (see refusal.h); it must not write anything.
using ToolReader = std::function<nlohmann::json(const ToolSubject&)>;

// The tools a service runs: a reader per built tool (for the `report` tool, per report key).
// A tool of the catalogue without a reader is refused as not available, and its capability is
// not offered.
class ToolReaders {
 public:
  ToolReaders& add(std::string_view toolKey, ToolReader reader);
  ToolReaders& addReport(std::string_view reportKey, ToolReader reader);

  // The reader of a run of `tool` with `input`, or nullptr when it is not built.
  const ToolReader* readerOf(const ToolEntry& tool, const ToolInput& input) const;

  // The account capabilities of the tools that have a reader, each once, in catalogue order.
  std::vector<std::string> capabilities() const;

 private:
  std::map<std::string, ToolReader, std::less<>> tools_;
  std::map<std::string, ToolReader, std::less<>> reports_;
};

// This service's tools: the poem analysis and the computed craft reports. The one list of
// what is built: the run route dispatches by it and the account record names its
// capabilities.
const ToolReaders& builtToolReaders();

}  // namespace kovani::server
