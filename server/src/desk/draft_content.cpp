#include "desk/draft_content.h"

#include "http/api_error.h"
#include "service_context.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

KeptDocument keptDocument(const json& sent) {
  KeptDocument kept{contractDocument(sent), {}, {}};
  kept.serialised = kept.document.dump();
  kept.text = textForm(kept.document);
  return kept;
}

void checkLimits(const KeptDocument& kept, const std::string& kind) {
  const size_t units = utf16Length(kept.text);
  if (units > pieceLimit(kind)) {
    refuse(413, "payload_too_large", "The piece is longer than its limit.",
           {{"field", "contentJson"}});
  }
  // documentByteLimit: blocks may not carry much more than their text.
  const json& blocks = kept.document.at("content");
  if (blocks.dump().size() > documentByteLimit(blocks.size(), units)) {
    refuse(413, "payload_too_large", "The document holds more than its text needs.",
           {{"field", "contentJson"}});
  }
}

// Stored documents are our own serialisation of the parsed JSON (keys sorted), so comparing
// serialisations is comparing the JSON round trips without parsing the stored copy again.
bool holdsContent(const Draft& draft, const std::string& serialised, const std::string& title) {
  if (title != draft.title) return false;
  if (draft.contentJson) return *draft.contentJson == serialised;
  return documentOfText(draft.body).dump() == serialised;
}

int64_t applyContent(Storage& storage, const Draft& draft, const std::string& serialisedDocument,
                     const std::string& text, const std::string& title) {
  const int64_t rev = draft.rev + 1;
  if (rev > kMaxRevision) refuse(409, "retry_later", "This piece has too many revisions.");
  storage.drafts().replaceContent(draft.id, serialisedDocument, text, title, rev, isoNow());
  return rev;
}

}  // namespace kovani::server
