#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/storage.h"

namespace kovani::server {

// The draft `draftId` owned by `userId`; 404 `not_found` otherwise (another account's draft
// looks exactly like one that does not exist).
Draft ownedDraft(Storage& storage, int64_t userId, int64_t draftId);

// The draft as the desk reads it, in full and (for lists) without its text.
nlohmann::json draftRecord(const Draft& draft);
nlohmann::json draftSummary(const Draft& draft);
// The stored document of a draft (built from its body when it has none).
nlohmann::json draftDocument(const Draft& draft);

// Keeps a state of a draft as a version; answers the version's id.
int64_t keepVersion(Storage& storage, int64_t draftId, const std::string& origin,
                    const std::optional<std::string>& label, const std::string& title,
                    const std::string& body, const nlohmann::json& document);

// The version `versionId` of draft `draftId`; 404 `not_found` otherwise.
Version ownedVersion(Storage& storage, int64_t draftId, int64_t versionId);

// The version as the desk reads it in lists, and with its text.
nlohmann::json versionRecord(const Version& version);
nlohmann::json versionDetail(const Version& version);

}  // namespace kovani::server
