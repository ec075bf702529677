#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/storage.h"

namespace kovani::server {

// The rules of a draft's text, used by the desk's operations inside their transactions. What
// refuses declines (see refusal.h).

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

// Declines a document over the limits of a piece of `kind`: its text form over the piece's
// limit (pieceTooLong), or its blocks larger than their text needs (documentTooLarge).
void checkLimits(const KeptDocument& kept, const std::string& kind);

// Whether a draft already holds this document and title.
bool holdsContent(const Draft& draft, const std::string& serialised, const std::string& title);

// Replaces a draft's text and title with a new revision; answers the new revision. Declines
// with revisionsExhausted when the revisions have run out.
int64_t applyContent(Storage& storage, const Draft& draft, const std::string& serialisedDocument,
                     const std::string& text, const std::string& title);

// The stored document of a draft (built from its body when it has none).
nlohmann::json draftDocument(const Draft& draft);

// Keeps a state of a draft as a version of `origin`; answers the version's id.
int64_t keepVersion(Storage& storage, int64_t draftId, const std::string& origin,
                    const std::optional<std::string>& label, const std::string& title,
                    const std::string& body, const nlohmann::json& document);

}  // namespace kovani::server
