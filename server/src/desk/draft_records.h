#pragma once

#include <nlohmann/json.hpp>

#include "store/records.h"

namespace kovani::server {

// Drafts and versions as the desk reads them.

// The draft in full, and (for lists) without its text.
nlohmann::json draftRecord(const Draft& draft);
nlohmann::json draftSummary(const Draft& draft);

// The version as lists show it, and with its text.
nlohmann::json versionRecord(const Version& version);
nlohmann::json versionDetail(const Version& version);

}  // namespace kovani::server
