/*
 * Checks a tool run body strictly and turns it into a ToolRunRequest. parseToolRunRequest reads
 * the outer members, then parses the input object on its own so readInput can apply that family's
 * allowed members and ranges. A refusal raised there has its field renamed under "input.".
 */
#include "tools/tool_requests.h"

#include "desk/draft_content.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "text/document_text.h"
#include "text/utf8.h"

namespace kovani::server {

namespace {

// The members of `input` a tool of `tool`'s family takes.
ToolInput readInput(const ToolEntry& tool, const JsonBody& input) {
  ToolInput read;
  switch (tool.family) {
    case ToolFamily::review: {
      // Only story-rater takes a premise; allowOnly refuses it as an unknown member for the other
      // review tools.
      if (tool.key == "story-rater")
        input.allowOnly({"quotedCost", "confirmNotPoem", "premise"});
      else
        input.allowOnly({"quotedCost", "confirmNotPoem"});
      if (input.has("quotedCost")) read.quotedCost = input.integer("quotedCost", 1, 2);
      if (input.has("confirmNotPoem")) {
        // Sent only to confirm; false is no confirmation and never sent.
        if (!input.boolean("confirmNotPoem")) refuseField("confirmNotPoem", "Expected true.");
        read.confirmNotPoem = true;
      }
      if (input.has("premise")) {
        // The raw string is bounded at 4000 first; the 1 to 500 rule counts UTF-16 code units of
        // the trimmed text, so a premise of only white space is refused.
        const std::string premise = trimmedText(input.string("premise", 0, 4000));
        if (premise.empty() || utf16Length(premise) > 500)
          refuseField("premise", "Expected 1 to 500 characters.");
        read.premise = premise;
      }
      break;
    }
    case ToolFamily::report: {
      input.allowOnly({"reportKey"});
      const std::string key = input.string("reportKey", 1, 64);
      // The key only has to be in the report catalogue; whether a reader exists is decided when
      // the run starts.
      if (!reportNamed(key)) refuseField("reportKey", "Not an allowed value.");
      read.reportKey = key;
      break;
    }
    case ToolFamily::passageNote:
      input.allowOnly({"selectionText"});
      read.selectionText = input.string("selectionText", 20, 5000);
      break;
    case ToolFamily::readAloud:
    case ToolFamily::analysis:
    case ToolFamily::arc:
      input.allowOnly({});
      break;
  }
  return read;
}

}  // namespace

std::string trimmedText(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  // Example: "  ab \n" gives first 2 and last 3, so substr(2, 2) is "ab"; an all-white-space text
  // already returned empty at the npos check.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

ToolRunRequest parseToolRunRequest(const ToolEntry& tool, const std::string& body) {
  const JsonBody request = JsonBody::parse(body);
  request.allowOnly({"runId", "baseRev", "input"});
  ToolRunRequest run;
  run.runId = request.operationId("runId");
  run.baseRev = request.integer("baseRev", 0, kMaxRevision);
  // A missing input reads as an empty object, so tools that take no input need not send one.
  const nlohmann::json input =
      request.has("input") ? request.raw().at("input") : nlohmann::json::object();
  if (!input.is_object()) refuseField("input", "Expected an object.");
  try {
    // Dumping and parsing again gives the input its own JsonBody, so allowOnly and the typed
    // readers apply to its members.
    run.input = readInput(tool, JsonBody::parse(input.dump()));
  } catch (ApiError& error) {
    // The input's members are named as members of `input`.
    if (error.extra.contains("field"))
      error.extra["field"] =
          wellFormedPrefix("input." + error.extra["field"].get<std::string>(), 40);
    throw;
  }
  return run;
}

}  // namespace kovani::server
