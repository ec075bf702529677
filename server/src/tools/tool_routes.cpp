/*
 * Registers the Desk's tool endpoints and converts between HTTP and the tool run functions. Each
 * POST route is bound to one catalogue entry: it parses the body for that tool and runs it through
 * runTool with the built readers. It then answers either the stale draft or the run envelope. The
 * GET routes list and show kept results, and the PUT route stores a syllable correction. Each
 * handler resolves the authenticated user first and lets answered turn a declined outcome into its
 * refusal.
 */
#include "tools/tool_routes.h"

#include <regex>

#include "desk/desk_routes.h"
#include "desk/draft_records.h"
#include "http/json_body.h"
#include "http/refusal_answer.h"
#include "poetry/analysis_result.h"
#include "tools/scansion_corrections.h"
#include "tools/tool_runs.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kDraft = "/api/v1/desk/drafts/{id}/";

Reply postToolRun(ServiceContext& context, const RouteRequest& request, const ToolEntry& tool) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  const ToolRunRequest run = parseToolRunRequest(tool, request.http.body);
  const ToolRunOutcome outcome =
      answered(runTool(context.storage(), builtToolReaders(), userId, draftId, tool, run));
  // The 409 carries the draft record as the service now holds it.
  if (const auto* stale = std::get_if<StaleRun>(&outcome))
    return Reply{409, {{"outcome", "stale"}, {"server", draftRecord(stale->server)}}};
  const RanTool& ran = std::get<RanTool>(outcome);
  // The result goes out as the text it is kept as, unread: a poem's analysis is a large
  // record, asked for on every pause in the writer's typing.
  const json envelope = {{"runId", run.runId},
                         {"cached", ran.cached},
                         {"cost", ran.cost},
                         {"preRunVersionId", valueOrNull(ran.preRunVersionId)}};
  // envelope.dump() ends in "}", which is dropped; then ",\"result\":", the kept text and a
  // closing brace are added. Example: {"cached":true,...} becomes
  // {"cached":true,...,"result":{...}}. The comma is right because the envelope has four members.
  std::string body = envelope.dump();
  body.pop_back();
  body += ",\"result\":";
  body += ran.resultJson;
  body += '}';
  Reply reply{200};
  reply.rawBody = std::move(body);
  reply.contentType = "application/json";
  return reply;
}

json runRow(const ShownToolResult& shown) {
  const ToolResult& kept = shown.result;
  return {{"tool", kept.tool},
          {"shortId", valueOrNull(kept.shortId)},
          {"permalinkPath", kept.shortId ? json(permalinkPath(*kept.shortId)) : json(nullptr)},
          {"versionId", valueOrNull(kept.versionId)},
          {"versionNumber", shown.versionNumber},
          {"createdAt", kept.createdAt},
          {"score", valueOrNull(kept.score)},
          {"issueCount", valueOrNull(kept.issueCount)}};
}

Reply getRuns(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  json runs = json::array();
  for (const ShownToolResult& shown :
       answered(listToolRuns(context.storage(), userId, pathId(request, "id"))))
    runs.push_back(runRow(shown));
  return Reply{200, {{"runs", runs}}};
}

Reply getRun(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  // Static, so the pattern compiles once; a short id outside 6 to 32 of these characters is not
  // found without asking storage.
  static const std::regex kShortId("^[A-Za-z0-9_-]{6,32}$");
  const std::string shortId = pathToken(request, "shortId");
  if (!std::regex_match(shortId, kShortId)) refuseNotFound();
  const ShownToolResult shown = answered(readToolRun(context.storage(), userId, draftId, shortId));
  json record = parseStoredJson(shown.result.resultJson);
  record["versionId"] = valueOrNull(shown.result.versionId);
  record["createdAt"] = shown.result.createdAt;
  return Reply{200, record};
}

Reply putScansion(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const int64_t draftId = pathId(request, "id");
  const JsonBody body = JsonBody::parse(request.http.body);
  body.allowOnly({"word", "syllables"});
  // The 1 to 200 bound applies before trimming; isCorrectionWord judges the trimmed word.
  const std::string word = trimmedText(body.string("word", 1, 200));
  if (!isCorrectionWord(word))
    refuseField("word", "Expected one word: letters, apostrophes and hyphens.");
  // syllables must be present. An explicit null reaches setCorrection as an empty optional, while
  // a number must be 1 to 30.
  if (!body.has("syllables")) refuseField("syllables", "Required.");
  std::optional<int64_t> syllables;
  if (!body.raw()["syllables"].is_null()) syllables = body.integer("syllables", 1, 30);
  const poetry::SyllableCorrections corrections =
      answered(setCorrection(context.storage(), userId, draftId, word, syllables));
  return Reply{200, {{"overrides", poetry::overridesJson(corrections)}}};
}

}  // namespace

void addToolRoutes(Router& router, ServiceContext& context) {
  // One route per tool of the catalogue: a key outside it is no route at all.
  for (const ToolEntry& tool : toolCatalogue()) {
    router.add("POST", kDraft + "tools/" + std::string(tool.key) + "/",
               [&context, &tool](const RouteRequest& request) {
                 return postToolRun(context, request, tool);
               });
  }
  router.add("GET", kDraft + "runs/", routeWith(context, getRuns));
  router.add("GET", kDraft + "runs/{shortId:token}/", routeWith(context, getRun));
  router.add("PUT", kDraft + "scansion/", routeWith(context, putScansion));
}

}  // namespace kovani::server
