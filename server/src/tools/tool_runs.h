#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "refusal.h"
#include "store/storage.h"
#include "tools/tool_catalogue.h"
#include "tools/tool_readers.h"
#include "tools/tool_requests.h"

namespace kovani::server {

// Running the writing tools on an account's drafts. A run reads the draft as the service holds
// it at the revision the desk names, charges the run's price, keeps its result and answers it.
// Every operation declines with notFound for a draft the account does not own; store failures
// are thrown as DatabaseError.

// How runs are limited; the service runs with the defaults.
struct ToolRunPolicy {
  // Runs each account may start in a window. The desk analyses an open poem at most every
  // 1.2 seconds while the writer types (50 a minute), so this leaves room for several desks
  // and the other tools.
  int64_t runsPerWindow = 600;
  int64_t windowSeconds = 60;
  // Results kept per draft and tool (and report) of a free tool; older ones are made again
  // when asked for.
  int64_t keptFreeResults = 8;
  std::function<int64_t()> clock;  // seconds since the epoch; the system clock when empty
};

// The run's answer: its result, whether it was a result kept from before (a repeat of the run
// id, or the same tool on the same text), what it cost, and the version of the draft kept for
// it (review runs and passage notes).
struct RanTool {
  bool cached = false;
  int64_t cost = 0;
  // The result as JSON text, as it is kept: an answer passes it on without reading it again
  // (a poem's analysis is a large record, made on every pause in the writer's typing).
  std::string resultJson;
  std::optional<int64_t> preRunVersionId;

  nlohmann::json result() const { return nlohmann::json::parse(resultJson); }
};
// The draft is no longer at the run's revision: nothing ran; the draft as it is now.
struct StaleRun {
  Draft server;
};
using ToolRunOutcome = std::variant<RanTool, StaleRun>;

// Runs `tool` on a draft of the account, as `request` asks.
//
// In order: a run id the account used before answers that run's result again (cached, cost 0)
// or, when it named another draft, tool or report, declines with runIdReused; a tool without
// a reader in `readers` declines with toolNotAvailable; a revision other than the draft's
// answers StaleRun; then it declines unsupportedKind (a kind the tool does not read),
// toolTextTooLong (a review over its limit) or analysisOverCap, and toolRunsRateLimited past
// the policy's runs per window. The same tool (and report) on the same state of the draft
// answers the kept result (cached, cost 0); otherwise the reader makes the result and the run
// costs the catalogue's price, taken from the balance in the same transaction that keeps the
// result and the run (insufficientCredits when the balance is short; nothing is charged then).
// A review run or passage note first keeps the draft's state as a version of origin "pre_run"
// and gets a public short id. The reader runs outside the transaction; a draft that changed
// meanwhile answers StaleRun and charges nothing.
Outcome<ToolRunOutcome> runTool(Storage& storage, const ToolReaders& readers, int64_t userId,
                                int64_t draftId, const ToolEntry& tool,
                                const ToolRunRequest& request, const ToolRunPolicy& policy = {});

// The kept review results and passage notes of a draft, newest first.
Outcome<std::vector<ShownToolResult>> listToolRuns(Storage& storage, int64_t userId,
                                                   int64_t draftId);
// The kept result of `shortId` in a draft. Refusals: notFound (also for another draft's).
Outcome<ShownToolResult> readToolRun(Storage& storage, int64_t userId, int64_t draftId,
                                     const std::string& shortId);

// The public path of a kept run.
std::string permalinkPath(const std::string& shortId);

}  // namespace kovani::server
