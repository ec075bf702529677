#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "store/storage.h"

namespace kovani::server {

// Revisions stay within what every client reads as a 32-bit identifier.
inline constexpr int64_t kMaxRevision = 2147483647;

// A document a writer sends, as it is kept: its contract form, that form serialised, and its
// text form.
struct KeptDocument {
  nlohmann::json document;
  std::string serialised;
  std::string text;
};
KeptDocument keptDocument(const nlohmann::json& sent);

// Refuses (413 `payload_too_large`) a document over the limits of a piece of `kind`: its text
// form over the piece's limit, or its blocks larger than their text needs.
void checkLimits(const KeptDocument& kept, const std::string& kind);

// Whether a draft already holds this document and title.
bool holdsContent(const Draft& draft, const std::string& serialised, const std::string& title);

// Replaces a draft's text and title with a new revision; answers the new revision (409
// `retry_later` when the revisions have run out).
int64_t applyContent(Storage& storage, const Draft& draft, const std::string& serialisedDocument,
                     const std::string& text, const std::string& title);

}  // namespace kovani::server
