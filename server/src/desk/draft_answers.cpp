/*
 * Turns the results of draft saves and resolves into a status and a JSON body, and turns those
 * answers into the stored form kept for replay. Each fresh result alternative maps to one answer
 * shape. A Replayed result is answered with its recorded status and its stored JSON, parsed back.
 */
#include "desk/draft_answers.h"

#include "desk/draft_records.h"
#include "http/json_body.h"

namespace kovani::server {

using nlohmann::json;

namespace {

DraftAnswer replayed(const Replayed& replayed) {
  return {replayed.answer.status, parseStoredJson(replayed.answer.answerJson)};
}

}  // namespace

DraftAnswer saveAnswer(const SaveResult& result) {
  if (const auto* unchanged = std::get_if<Unchanged>(&result))
    return {200, {{"outcome", "noop"}, {"rev", unchanged->rev}, {"body", unchanged->body}}};
  if (const auto* saved = std::get_if<Saved>(&result))
    return {200, {{"outcome", "saved"}, {"rev", saved->rev}, {"body", saved->body}}};
  if (const auto* conflict = std::get_if<Conflicted>(&result)) {
    return {409,
            {{"outcome", "conflict"},
             {"server", draftRecord(conflict->server)},
             {"conflictVersionId", conflict->conflictVersionId},
             {"preserved", true}}};
  }
  return replayed(std::get<Replayed>(result));
}

DraftAnswer resolveAnswer(const ResolveResult& result) {
  if (const auto* resolution = std::get_if<Resolution>(&result)) {
    return {200,
            {{"document", draftRecord(resolution->document)},
             {"displacedVersionId", valueOrNull(resolution->displacedVersionId)},
             {"appliedRev", resolution->appliedRev}}};
  }
  return replayed(std::get<Replayed>(result));
}

// The body is serialised with dump so that replayed can parse it back into the same JSON.
RecordedAnswer recorded(const DraftAnswer& answer) { return {answer.status, answer.body.dump()}; }

}  // namespace kovani::server
