#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/tool_catalogue.h"

namespace kovani::server {

// What a run request may add to the piece it names; which members a tool takes is fixed by
// its family (see parseToolRunRequest).
struct ToolInput {
  std::optional<int64_t> quotedCost;         // review tools: the price the desk showed (1 or 2)
  bool confirmNotPoem = false;               // review tools: run although the piece reads as prose
  std::optional<std::string> premise;        // story-rater: the writer's aim, trimmed
  std::optional<std::string> reportKey;      // report: one of the eight craft reports
  std::optional<std::string> selectionText;  // passage-feedback: the selected passage
};

// A request to run a tool on the revision `baseRev` of a draft, named by the desk's run id so
// that a retry is the same run.
struct ToolRunRequest {
  std::string runId;
  int64_t baseRev = 0;
  ToolInput input;
};

// Reads the strict body of a run of `tool`: {runId, baseRev, input} and nothing else, with the
// input's members as the tool takes them (none for read-aloud, analyze and arc). Refuses a
// body that breaks a rule with 400 `invalid_request` naming the member as `field` (an input
// member as "input.<name>").
ToolRunRequest parseToolRunRequest(const ToolEntry& tool, const std::string& body);

// `text` without the white space (ASCII) at its ends, as the writer's short inputs are read.
std::string trimmedText(const std::string& text);

}  // namespace kovani::server
