/*
 * Turns the document a writer sends into the forms the desk stores, and checks it against a
 * piece's limits. It also compares, writes and versions a draft's content through Storage.
 * keptDocument is built once per request. checkLimits, holdsContent and applyContent then all work
 * from its serialised and text forms, so they judge one document. applyContent and keepVersion
 * write; the draft operations call them inside their transactions, after reading the owned draft
 * they pass in.
 */
#include "desk/draft_content.h"

#include "auth/crypto.h"
#include "http/json_body.h"
#include "refusal.h"
#include "service_context.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

KeptDocument keptDocument(const json& sent) {
  // The serialised and text fields start empty and are filled from the contract form. Both
  // therefore come from the same converted document, not from what was sent.
  KeptDocument kept{contractDocument(sent), {}, {}};
  kept.serialised = kept.document.dump();
  kept.text = textForm(kept.document);
  return kept;
}

void checkLimits(const KeptDocument& kept, const std::string& kind) {
  const size_t units = utf16Length(kept.text);
  // The length is in UTF-16 code units, so a character outside the Basic Multilingual Plane counts
  // as 2 against the piece's limit.
  if (units > pieceLimit(kind)) decline(RefusalKind::pieceTooLong);
  // documentByteLimit: blocks may not carry much more than their text.
  const json& blocks = kept.document.at("content");
  // The whole content array is serialised to measure it. The allowance depends on both the block
  // count and the text length, so short text in many blocks gets more room than the same text in
  // one block.
  if (blocks.dump().size() > documentByteLimit(blocks.size(), units))
    decline(RefusalKind::documentTooLarge);
}

// Stored documents are our own serialisation of the parsed JSON (keys sorted), so comparing
// serialisations is comparing the JSON round trips without parsing the stored copy again.
bool holdsContent(const Draft& draft, const std::string& serialised, const std::string& title) {
  if (title != draft.title) return false;
  // A draft with stored JSON is compared byte for byte with the new serialisation.
  if (draft.contentJson) return *draft.contentJson == serialised;
  // A draft that has only a body is rebuilt from its text. A plain-text draft therefore still
  // matches a document carrying the same text.
  return documentOfText(draft.body).dump() == serialised;
}

int64_t applyContent(Storage& storage, const Draft& draft, const std::string& serialisedDocument,
                     const std::string& text, const std::string& title) {
  // The revision is worked out from the draft as it was read, so the caller must hold the
  // transaction that read it. With rev 2147482647 + 1000 = kMaxRevision, the save that would pass
  // the limit declines, and nothing is written.
  const int64_t rev = draft.rev + 1;
  if (rev > kMaxRevision) decline(RefusalKind::revisionsExhausted);
  storage.drafts().replaceContent(draft.id, serialisedDocument, text, title, rev, isoNow());
  return rev;
}

json draftDocument(const Draft& draft) {
  // Stored JSON is parsed back; a draft without it gets the document of its body text, as
  // holdsContent compares against.
  if (draft.contentJson) return parseStoredJson(*draft.contentJson);
  return documentOfText(draft.body);
}

int64_t keepVersion(Storage& storage, int64_t draftId, const std::string& origin,
                    const std::optional<std::string>& label, const std::string& title,
                    const std::string& body, const json& document) {
  // The hash is taken over the text body, not over the document JSON, so two versions with equal
  // text share a bodyHash even when their blocks differ.
  return storage.versions().keep(
      {draftId, origin, label, title, body, sha256Hex(body), document.dump(), isoNow()});
}

}  // namespace kovani::server
