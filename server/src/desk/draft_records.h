#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/database.h"

namespace kovani::server {

// Columns of a draft row, in the order draftRecord and draftSummary read them.
inline constexpr const char* kDraftColumns =
    "id, owner_id, kind, title, rev, content_json, body, project_id, form_slug, archived_at, deleted_at, "
    "created_at, updated_at, created_rev, client_id, position, trashed_with_project";

// The draft of `draftId` owned by `userId`; 404 `not_found` otherwise (another account's draft
// looks exactly like one that does not exist).
SqlRow ownedDraft(Database& db, int64_t userId, int64_t draftId);

nlohmann::json draftRecord(const SqlRow& row);
nlohmann::json draftSummary(const SqlRow& row);
// The stored document of a draft row (built from its body when it has none).
nlohmann::json draftDocument(const SqlRow& row);

// Keeps a state of a draft as a version; answers the version's id.
int64_t keepVersion(Database& db, int64_t draftId, const std::string& origin, const std::optional<std::string>& label,
                    const std::string& title, const std::string& body, const nlohmann::json& document);

// Columns of a version row, in the order versionRecord and versionDetail read them.
inline constexpr const char* kVersionColumns =
    "id, version_number, origin, label, title, body_hash, created_at, body, content_json";
nlohmann::json versionRecord(const SqlRow& row);
nlohmann::json versionDetail(const SqlRow& row);

}  // namespace kovani::server
