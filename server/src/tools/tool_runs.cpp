/*
 * Carries out tool runs on an owned draft and reads back kept results. runTool works in two
 * phases. Outside a storage transaction it checks replay, reader, revision, kind, size and rate,
 * prices the run and may call the reader. Inside the transaction it repeats the replay, revision
 * and rate checks, then reuses a result kept for the same state or charges and keeps a new one.
 * Results are keyed by draft, tool, report key and a digest of the draft's state.
 */
#include "tools/tool_runs.h"

#include <algorithm>

#include "auth/crypto.h"
#include "desk/draft_content.h"
#include "desk/owned_records.h"
#include "http/json_body.h"
#include "poetry/analysis_result.h"
#include "service_context.h"
#include "tools/scansion_corrections.h"

namespace kovani::server {

using nlohmann::json;

namespace {

// Part of every kept result's key: raise it when a tool answers differently for the same
// input, so that results kept by an earlier service are made again.
constexpr const char* kResultEdition = "1";

// These two families are the ones runTool gives a pre_run version and a short id.
bool keepsVersion(const ToolEntry& tool) {
  return tool.family == ToolFamily::review || tool.family == ToolFamily::passageNote;
}

// What a run of `tool` costs on a text of `length` characters.
int64_t priceOf(const ToolEntry& tool, const ToolInput& input, size_t length) {
  switch (tool.family) {
    case ToolFamily::review:
      return reviewCost(tool, length, kQuotingOffered);
    case ToolFamily::report:
      return reportNamed(input.reportKey.value_or(""))->cost;
    default:
      return tool.baseCost;
  }
}

// The digest of everything a result is made from: the text and kind, the input that changes
// the result, and for the analysis the form and the writer's corrections.
std::string stateHash(const ToolEntry& tool, const Draft& draft, const ToolInput& input,
                      const poetry::SyllableCorrections& corrections) {
  // quotedCost and confirmNotPoem are not hashed, so they never split the cache; form slug and
  // corrections join only for the analysis.
  json state = {kResultEdition, draft.kind, draft.body};
  json read = json::object();
  if (input.reportKey) read["reportKey"] = *input.reportKey;
  if (input.premise) read["premise"] = *input.premise;
  if (input.selectionText) read["selectionText"] = *input.selectionText;
  state.push_back(read);
  if (tool.family == ToolFamily::analysis) {
    state.push_back(valueOrNull(draft.formSlug));
    state.push_back(poetry::overridesJson(corrections));
  }
  return sha256Hex(state.dump());
}

// The answer of a repeated run id, or nullopt for a run id the account has not used.
std::optional<RanTool> replayed(Storage& storage, int64_t userId, int64_t draftId,
                                const ToolEntry& tool, const std::string& inputKey,
                                const std::string& runId) {
  const auto run = storage.toolRuns().findRun(userId, runId);
  if (!run) return std::nullopt;
  // Only draft, tool and report key are compared, so a reused run id with another premise or
  // selection replays the first result.
  if (run->draftId != draftId || run->tool != tool.key || run->inputKey != inputKey)
    decline(RefusalKind::runIdReused);
  const auto result = storage.toolRuns().findResult(run->resultId);
  if (!result) throw DatabaseError{"tool run without its result"};
  return RanTool{true, 0, result->resultJson, run->preRunVersionId};
}

[[noreturn]] void declineRateLimited(int64_t windowStart, int64_t now,
                                     const ToolRunPolicy& policy) {
  Refusal refusal{RefusalKind::toolRunsRateLimited};
  // Example: window 60 and now 130 give windowStart 120, so Retry-After is 120 + 60 - 130 = 50;
  // the max keeps it at least 1.
  refusal.retryAfterSeconds = std::max<int64_t>(windowStart + policy.windowSeconds - now, 1);
  decline(refusal);
}

[[noreturn]] void declineCredits(int64_t cost) {
  Refusal refusal{RefusalKind::insufficientCredits};
  refusal.cost = cost;
  decline(refusal);
}

// The version a run reads: the newest one kept before a run when it holds this very state,
// else a new one of origin "pre_run".
Version preRunVersion(Storage& storage, const Draft& draft) {
  const json document = draftDocument(draft);
  // Reuse needs body, title and the dumped content JSON all equal; any difference keeps a new
  // version.
  if (auto newest = storage.versions().newestOfOrigin(draft.id, "pre_run");
      newest && newest->body == draft.body && newest->title == draft.title &&
      newest->contentJson == document.dump()) {
    return std::move(*newest);
  }
  const int64_t id =
      keepVersion(storage, draft.id, "pre_run", std::nullopt, draft.title, draft.body, document);
  return ownedVersion(storage, draft.id, id);
}

std::string newShortId(Storage& storage) {
  for (;;) {
    // 9 random bytes: 12 characters of A-Z, a-z, 0-9, "-" and "_".
    std::string shortId = randomToken(9);
    if (!storage.toolRuns().shortIdTaken(shortId)) return shortId;
  }
}

// What the list of runs shows of a review: a rating's overall score, a check's findings.
void summarise(const ToolEntry& tool, const json& verdict, ToolResult& kept) {
  if (!verdict.is_object()) return;
  if (const auto score = verdict.find("overallScore");
      score != verdict.end() && score->is_number()) {
    kept.score = score->get<double>();
  }
  static const char* const kFindings[] = {
      "grammarIssues", "spellingIssues", "rhymeNotes", "meterNotes", "weakLines", "grammar",
      "weakSentences", "showVsTell",     "dialogue",   "pacing",     "pov"};
  // Only keys ending in "-checker" get an issue count: the sizes of whichever listed members are
  // arrays, so 3 grammarIssues and 2 weakLines give 5.
  if (tool.key.ends_with("-checker")) {
    int64_t count = 0;
    for (const char* list : kFindings) {
      if (const auto found = verdict.find(list); found != verdict.end() && found->is_array())
        count += static_cast<int64_t>(found->size());
    }
    kept.issueCount = count;
  }
}

}  // namespace

std::string permalinkPath(const std::string& shortId) { return "/runs/" + shortId + "/"; }

Outcome<ToolRunOutcome> runTool(Storage& storage, const ToolReaders& readers, int64_t userId,
                                int64_t draftId, const ToolEntry& tool,
                                const ToolRunRequest& request, const ToolRunPolicy& policy) {
  return decided([&]() -> ToolRunOutcome {
    const Draft draft = ownedDraft(storage, userId, draftId);
    const std::string inputKey = request.input.reportKey.value_or("");
    // Replay comes first, so a retried run id answers even after the draft moved on or the tool
    // lost its reader.
    if (auto replay = replayed(storage, userId, draftId, tool, inputKey, request.runId))
      return *replay;
    const ToolReader* reader = readers.readerOf(tool, request.input);
    if (!reader) decline(RefusalKind::toolNotAvailable);
    // Stale is checked before kind, size and rate, so a stale request gets StaleRun even when it
    // would also be refused.
    if (request.baseRev != draft.rev) return StaleRun{draft};
    if (!readsKind(tool, draft.kind)) decline(RefusalKind::unsupportedKind);
    const size_t length = toolTextLength(draft.body);
    if (tool.family == ToolFamily::review && length > reviewTextLimit(tool, kQuotingOffered))
      decline(RefusalKind::toolTextTooLong);
    if (tool.family == ToolFamily::analysis && poetry::overAnalysisCap(draft.body))
      decline(RefusalKind::analysisOverCap);

    const int64_t now = policy.clock ? policy.clock() : epochSeconds();
    // Windows are aligned to multiples of windowSeconds since the epoch: now 130 with 60 gives
    // 120.
    const int64_t windowStart = now - now % policy.windowSeconds;
    if (storage.toolRuns().runsInWindow(userId, windowStart) >= policy.runsPerWindow)
      declineRateLimited(windowStart, now, policy);

    const int64_t price = priceOf(tool, request.input, length);
    const poetry::SyllableCorrections corrections = tool.family == ToolFamily::analysis
                                                        ? correctionsOf(storage, draftId)
                                                        : poetry::SyllableCorrections{};
    const std::string textHash = stateHash(tool, draft, request.input, corrections);
    const ToolSubject subject{draft.kind, draft.body, draft.formSlug, corrections, request.input};
    // The reader may take long: it runs before the transaction, which then checks that the
    // draft is still the state it read.
    std::optional<json> made;
    // When a result for this state is already kept, the credit check and the reader are skipped,
    // since the run answers that result at no cost.
    if (!storage.toolRuns().resultFor(draftId, std::string(tool.key), inputKey, textHash)) {
      if (price > 0) {
        const auto account = storage.accounts().find(userId);
        // A missing account counts as too poor. The actual charge is taken later, inside the
        // transaction.
        if (!account || account->credits < price) declineCredits(price);
      }
      made = (*reader)(subject);
    }

    return storage.transaction([&]() -> ToolRunOutcome {
      const Draft current = ownedDraft(storage, userId, draftId);
      // Checked again because a request with the same run id may have committed while the reader
      // ran.
      if (auto replay = replayed(storage, userId, draftId, tool, inputKey, request.runId))
        return *replay;
      // The reader saw `draft`; if the revision moved, its result is dropped and nothing is
      // charged.
      if (current.rev != draft.rev) return StaleRun{current};
      if (storage.toolRuns().countRun(userId, windowStart) > policy.runsPerWindow)
        declineRateLimited(windowStart, now, policy);

      ToolRun run;
      run.userId = userId;
      run.runId = request.runId;
      run.draftId = draftId;
      run.tool = tool.key;
      run.inputKey = inputKey;
      run.createdAt = isoNow();
      RanTool ran;
      // A run with the same state may have kept this result meanwhile; it is reused free and
      // `made` is discarded.
      if (const auto kept = storage.toolRuns().resultFor(draftId, run.tool, inputKey, textHash)) {
        storage.toolRuns().markUsed(kept->id, run.createdAt);
        run.resultId = kept->id;
        run.cached = true;
        ran = RanTool{true, 0, kept->resultJson, std::nullopt};
      } else {
        // Kept when the reader ran, and forgotten since: make it now.
        if (!made) made = (*reader)(subject);
        // declineCredits does not return, so after a failed spend no result or run is kept by this
        // branch.
        if (price > 0 && !storage.accounts().spendCredits(userId, price)) declineCredits(price);
        ToolResult result;
        result.draftId = draftId;
        result.tool = run.tool;
        result.inputKey = inputKey;
        result.textHash = textHash;
        result.createdAt = run.createdAt;
        json answered = std::move(*made);
        if (keepsVersion(tool)) {
          const Version version = preRunVersion(storage, current);
          result.versionId = version.id;
          result.shortId = newShortId(storage);
          ran.preRunVersionId = version.id;
          if (tool.family == ToolFamily::review) {
            summarise(tool, answered, result);
            // Summary fields come from the bare verdict; the kept text wraps it with tool, short
            // id, version number and permalink.
            answered = {{"tool", tool.key},
                        {"shortId", *result.shortId},
                        {"versionNumber", version.versionNumber},
                        {"permalinkPath", permalinkPath(*result.shortId)},
                        {"verdict", std::move(answered)}};
          }
        }
        result.resultJson = answered.dump();
        run.resultId = storage.toolRuns().keepResult(result);
        run.cost = price;
        run.preRunVersionId = ran.preRunVersionId;
        ran.cached = false;
        ran.cost = price;
        ran.resultJson = std::move(result.resultJson);
      }
      storage.toolRuns().recordRun(run);
      // Only free results are pruned, to keptFreeResults per draft, tool and report key.
      if (price == 0) {
        storage.toolRuns().keepNewestResults(draftId, run.tool, inputKey, policy.keptFreeResults);
      }
      return ran;
    });
  });
}

Outcome<std::vector<ShownToolResult>> listToolRuns(Storage& storage, int64_t userId,
                                                   int64_t draftId) {
  return decided([&] {
    // Called for its refusal: a draft the account does not own declines before anything is listed.
    ownedDraft(storage, userId, draftId);
    return storage.toolRuns().listShown(draftId);
  });
}

Outcome<ShownToolResult> readToolRun(Storage& storage, int64_t userId, int64_t draftId,
                                     const std::string& shortId) {
  return decided([&] {
    ownedDraft(storage, userId, draftId);
    auto shown = storage.toolRuns().findShown(draftId, shortId);
    // The lookup is scoped to draftId, so another draft's short id is also not found.
    if (!shown) decline(RefusalKind::notFound);
    return std::move(*shown);
  });
}

}  // namespace kovani::server
