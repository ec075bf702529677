#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

namespace kovani::server {

// Tool runs, the results they made, and how many runs each account started lately. A result
// belongs to a draft and goes with it; a run belongs to its account and its draft. Failures of
// the store itself are thrown as DatabaseError.
class ToolRunStore {
 public:
  virtual ~ToolRunStore() = default;

  // The run `runId` of the account, whatever draft and tool it named.
  virtual std::optional<ToolRun> findRun(int64_t userId, const std::string& runId) = 0;
  // Keeps a run; its account must not have used the run id before.
  virtual void recordRun(const ToolRun& run) = 0;

  virtual std::optional<ToolResult> findResult(int64_t resultId) = 0;
  // The result `tool` made from the state `textHash` names, if one is kept.
  virtual std::optional<ToolResult> resultFor(int64_t draftId, const std::string& tool,
                                              const std::string& inputKey,
                                              const std::string& textHash) = 0;
  // Keeps a result (its id is ignored) as used at its creation; answers its id. The key
  // (draft, tool, input key, text hash) must be new.
  virtual int64_t keepResult(const ToolResult& result) = 0;
  // Marks a result as answered again at `usedAt`, which keeps it among the newest (see below).
  virtual void markUsed(int64_t resultId, const std::string& usedAt) = 0;
  // Forgets all but the `keep` most recently used results of a draft's tool and input key,
  // with the runs that answered them. For free tools, whose results are cheap to make again:
  // a poem analysed on every pause in typing would otherwise keep one result per pause.
  virtual void keepNewestResults(int64_t draftId, const std::string& tool,
                                 const std::string& inputKey, int64_t keep) = 0;

  // Whether any result holds `shortId`.
  virtual bool shortIdTaken(const std::string& shortId) = 0;
  // A draft's results that have a short id and read a version, newest first.
  virtual std::vector<ShownToolResult> listShown(int64_t draftId) = 0;
  virtual std::optional<ShownToolResult> findShown(int64_t draftId, const std::string& shortId) = 0;

  // Counts one run of the account in the window that starts at `windowStart` (seconds since
  // the epoch) and answers the window's count with it; earlier windows are forgotten.
  virtual int64_t countRun(int64_t userId, int64_t windowStart) = 0;
  // The runs counted in that window so far.
  virtual int64_t runsInWindow(int64_t userId, int64_t windowStart) = 0;
};

// The writer's syllable corrections, per draft.
class ScansionStore {
 public:
  virtual ~ScansionStore() = default;

  // A draft's corrections by word key.
  virtual std::vector<ScansionOverride> list(int64_t draftId) = 0;
  // Sets the correction of its word key, replacing one there was.
  virtual void set(int64_t draftId, const ScansionOverride& correction) = 0;
  virtual void remove(int64_t draftId, const std::string& wordKey) = 0;
};

}  // namespace kovani::server
