/*
 * Builds the JSON shapes in which drafts and versions are answered, from stored records. Absent
 * optional fields become JSON null. Stored content JSON is parsed back into JSON values rather
 * than sent as a string. versionDetail starts from versionRecord and adds the text, so the list
 * and detail forms agree on every field they share.
 */
#include "desk/draft_records.h"

#include "http/json_body.h"

namespace kovani::server {

using nlohmann::json;

json draftRecord(const Draft& draft) {
  // The owner id is answered as a string while the draft id and rev stay numbers. A null
  // contentJson is sent for drafts stored with only a body.
  return {{"id", draft.id},
          {"ownerId", std::to_string(draft.ownerId)},
          {"kind", draft.kind},
          {"title", draft.title},
          {"rev", draft.rev},
          {"contentJson", draft.contentJson ? parseStoredJson(*draft.contentJson) : json(nullptr)},
          {"body", draft.body},
          {"projectId", valueOrNull(draft.projectId)},
          {"formSlug", valueOrNull(draft.formSlug)},
          {"archivedAt", valueOrNull(draft.archivedAt)},
          {"deletedAt", valueOrNull(draft.deletedAt)},
          {"createdAt", draft.createdAt},
          {"updatedAt", draft.updatedAt}};
}

// The same fields as draftRecord except owner, text, document and formSlug, so lists stay small.
json draftSummary(const Draft& draft) {
  return {{"id", draft.id},
          {"kind", draft.kind},
          {"title", draft.title},
          {"rev", draft.rev},
          {"projectId", valueOrNull(draft.projectId)},
          {"archivedAt", valueOrNull(draft.archivedAt)},
          {"deletedAt", valueOrNull(draft.deletedAt)},
          {"createdAt", draft.createdAt},
          {"updatedAt", draft.updatedAt}};
}

json versionRecord(const Version& version) {
  return {{"id", version.id},
          {"versionNumber", version.versionNumber},
          {"origin", version.origin},
          {"label", valueOrNull(version.label)},
          {"title", valueOrNull(version.title)},
          {"bodyHash", version.bodyHash},
          {"createdAt", version.createdAt}};
}

json versionDetail(const Version& version) {
  // Built on the list form, so detail adds only body and contentJson.
  json detail = versionRecord(version);
  detail["body"] = version.body;
  // A version kept without a document answers null here rather than a document rebuilt from its
  // body.
  detail["contentJson"] =
      version.contentJson ? parseStoredJson(*version.contentJson) : json(nullptr);
  return detail;
}

}  // namespace kovani::server
