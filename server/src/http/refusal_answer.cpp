/*
 * Maps each domain refusal kind to the HTTP answer the desk expects: a status, an error code, a
 * user-facing message and any extra envelope members. Several kinds share a code and differ only
 * by status or by the cap or field they carry. The rate-limited kinds also carry a Retry-After
 * delay. A kind matching no case falls through to a generic 500 server_error.
 */
#include "http/refusal_answer.h"

namespace kovani::server {

ApiError apiErrorOf(const Refusal& refusal) {
  switch (refusal.kind) {
    case RefusalKind::notFound:
      // A draft the account does not own gets this same 404 as a missing one, so the two answers
      // cannot be told apart.
      return {404, "not_found", "Not found."};
    case RefusalKind::goneForever:
      return {410, "gone_forever", "This piece was deleted forever."};
    case RefusalKind::cappedLooseDrafts:
      // The cap member names the limit as the client knows it: looseDrafts here, projects for
      // books.
      return {
          403, "capped", "Your plan's limit of loose pieces is reached.", {{"cap", "looseDrafts"}}};
    case RefusalKind::cappedBooks:
      return {403, "capped", "Your plan's limit of books is reached.", {{"cap", "projects"}}};
    // Raised by pinVersion when the draft already holds as many manual pins as the plan allows.
    case RefusalKind::cappedManualVersions:
      return {403,
              "capped",
              "Your plan's limit of kept versions is reached.",
              {{"cap", "manualVersions"}}};
    case RefusalKind::pieceTooLong:
      return {413,
              "payload_too_large",
              "The piece is longer than its limit.",
              {{"field", "contentJson"}}};
    case RefusalKind::documentTooLarge:
      return {413,
              "payload_too_large",
              "The document holds more than its text needs.",
              {{"field", "contentJson"}}};
    case RefusalKind::revisionsExhausted:
      // Answered as a conflict with code retry_later, not as invalid_request.
      return {409, "retry_later", "This piece has too many revisions."};
    case RefusalKind::orderStale:
      return {409, "order_stale", "The order is out of date."};
    case RefusalKind::inTrashedBook:
      // A refusal without a book id sends projectId 0; staleRevision likewise sends rev 0 when no
      // revision is known.
      return {409,
              "in_trashed_book",
              "Its book is in Trash.",
              {{"projectId", refusal.bookId.value_or(0)}}};
    case RefusalKind::staleRevision:
      return {409,
              "rev_stale",
              "It changed after it went to Trash.",
              {{"rev", refusal.currentRev.value_or(0)}}};
    case RefusalKind::wrongCredentials:
      return {401, "unauthorized", "That email and password did not match an account."};
    case RefusalKind::rateLimited: {
      // The seconds are narrowed to int. writeError sends Retry-After only when the value is
      // positive, so 0 sends no header.
      ApiError error{429, "rate_limited", "Too many sign-in attempts; wait a little."};
      error.retryAfterSeconds = static_cast<int>(refusal.retryAfterSeconds);
      return error;
    }
    case RefusalKind::handoffExpired:
      return {400, "handoff_expired", "This sign-in is no longer waiting."};
    // The piece is well formed but not one this tool reads.
    case RefusalKind::unsupportedKind:
      return {422, "unsupported_kind", "This tool does not read pieces of this kind."};
    case RefusalKind::toolTextTooLong:
      return {413, "payload_too_large", "The piece is longer than this tool reads."};
    case RefusalKind::analysisOverCap:
      return {413, "payload_too_large", "The poem is longer than its analysis reads."};
    case RefusalKind::insufficientCredits: {
      ApiError error{402, "insufficient_credits", "Not enough credits for this run."};
      // cost is added only when the refusal carries one; otherwise the envelope holds just code
      // and message.
      if (refusal.cost) error.extra["cost"] = *refusal.cost;
      return error;
    }
    case RefusalKind::toolNotAvailable:
      return {501, "not_available", "This tool is not offered by this service yet."};
    case RefusalKind::runIdReused:
      return {
          400, "invalid_request", "This run id was used for another run.", {{"field", "runId"}}};
    case RefusalKind::toolRunsRateLimited: {
      ApiError error{429, "rate_limited", "Too many tool runs; wait a little."};
      error.retryAfterSeconds = static_cast<int>(refusal.retryAfterSeconds);
      return error;
    }
    case RefusalKind::tooManyCorrections:
      return {400,
              "invalid_request",
              "This piece holds as many syllable corrections as it can.",
              {{"field", "word"}}};
  }
  // Reached only when the kind matches no case, since every listed case returns.
  return {500, "server_error", "The service failed; try again."};
}

}  // namespace kovani::server
