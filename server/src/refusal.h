#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "store/storage.h"

namespace kovani::server {

// Why the service declined an operation. The list is closed: the HTTP layer gives each kind
// its status, error code and message in one table (see apiErrorOf), and the domain never
// speaks HTTP.
enum class RefusalKind {
  notFound,              // not_found: no such record for this account (or not in that state)
  goneForever,           // gone_forever: a create for a piece deleted forever
  cappedLooseDrafts,     // capped, cap "looseDrafts"
  cappedBooks,           // capped, cap "projects"
  cappedManualVersions,  // capped, cap "manualVersions"
  pieceTooLong,          // payload_too_large: the text is over the piece's limit
  documentTooLarge,      // payload_too_large: the blocks hold more than their text needs
  revisionsExhausted,    // retry_later: the piece has no revision numbers left
  orderStale,            // order_stale: an order that does not name exactly a book's pieces
  inTrashedBook,         // in_trashed_book: a piece whose book is in Trash (see `bookId`)
  staleRevision,         // rev_stale: the piece changed since (see `currentRev`)
  wrongCredentials,      // unauthorized: email and password match no account
  rateLimited,           // rate_limited: too many attempts (see `retryAfterSeconds`)
  handoffExpired,        // handoff_expired: a browser sign-in that is no longer waiting
  unsupportedKind,       // unsupported_kind: the tool does not read pieces of this kind
  toolTextTooLong,       // payload_too_large: the piece is longer than the tool reads
  analysisOverCap,       // payload_too_large: the poem is longer than its analysis reads
  insufficientCredits,   // insufficient_credits: the balance is below the run's cost (`cost`)
  toolNotAvailable,      // not_available: this service does not offer the tool yet
  runIdReused,           // invalid_request: a run id already used for another tool or piece
  toolRunsRateLimited,   // rate_limited: too many tool runs lately (see `retryAfterSeconds`)
  tooManyCorrections,    // invalid_request: the piece holds as many corrections as it may
};

struct Refusal {
  RefusalKind kind;
  std::optional<int64_t> bookId;      // inTrashedBook
  std::optional<int64_t> currentRev;  // staleRevision
  int64_t retryAfterSeconds = 0;      // rateLimited, toolRunsRateLimited
  std::optional<int64_t> cost;        // insufficientCredits
};

// Declines inside a domain operation; the operation answers it as a value (see decided),
// after its transaction has rolled back.
[[noreturn]] inline void decline(RefusalKind kind) { throw Refusal{kind}; }
[[noreturn]] inline void decline(Refusal refusal) { throw refusal; }

// What an operation with no other result answers.
struct Done {};

// The result of a domain operation: its value, or the refusal that stopped it.
template <typename Value>
class Outcome {
 public:
  Outcome(Value value) : state_(std::move(value)) {}
  Outcome(Refusal refusal) : state_(std::move(refusal)) {}

  bool refused() const { return std::holds_alternative<Refusal>(state_); }
  const Refusal& refusal() const { return std::get<Refusal>(state_); }
  // The value; only when not refused(). A passing outcome hands its value over, so that
  // reading a member of it (`readBook(…).value().pieces`) never refers into a dead outcome.
  const Value& value() const& { return std::get<Value>(state_); }
  Value value() && { return std::get<Value>(std::move(state_)); }

 private:
  std::variant<Value, Refusal> state_;
};

// Runs `work` and answers what it returns, or the refusal it raised. Store failures
// (DatabaseError) pass on.
template <typename Work>
auto decided(Work&& work) -> Outcome<std::invoke_result_t<Work>> {
  try {
    return work();
  } catch (const Refusal& refusal) {
    return refusal;
  }
}

// Runs `work` as one transaction of `storage` and answers what it returns, or the refusal it
// raised, after rolling back everything it wrote.
template <typename Work>
auto decidedInTransaction(Storage& storage, Work&& work) {
  return decided([&] { return storage.transaction(work); });
}

}  // namespace kovani::server
