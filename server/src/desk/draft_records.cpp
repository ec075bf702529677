#include "desk/draft_records.h"

#include "auth/crypto.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "service_context.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

Draft ownedDraft(Storage& storage, int64_t userId, int64_t draftId) {
  auto draft = storage.drafts().find(userId, draftId);
  if (!draft) refuseNotFound();
  return std::move(*draft);
}

json draftDocument(const Draft& draft) {
  if (draft.contentJson) return parseStoredJson(*draft.contentJson);
  return documentOfText(draft.body);
}

json draftRecord(const Draft& draft) {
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

int64_t keepVersion(Storage& storage, int64_t draftId, const std::string& origin,
                    const std::optional<std::string>& label, const std::string& title,
                    const std::string& body, const json& document) {
  return storage.versions().keep(
      {draftId, origin, label, title, body, sha256Hex(body), document.dump(), isoNow()});
}

Version ownedVersion(Storage& storage, int64_t draftId, int64_t versionId) {
  auto version = storage.versions().find(draftId, versionId);
  if (!version) refuseNotFound();
  return std::move(*version);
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
  json detail = versionRecord(version);
  detail["body"] = version.body;
  detail["contentJson"] =
      version.contentJson ? parseStoredJson(*version.contentJson) : json(nullptr);
  return detail;
}

}  // namespace kovani::server
