#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/rate_limiter.h"
#include "refusal.h"
#include "store/storage.h"

namespace kovani::server {

// Signing in and out: email and password, and the browser hand-off with a proof key (a flow is
// started by the app, finished in the browser with a password or a mailed link, which gives
// it a one-time code, and the app exchanges that code with its verifier for a session).
// Tokens, codes and link keys are kept only as hashes. Each operation takes its input already
// parsed and answers its outcome or the refusal that stopped it. Store failures are thrown as
// DatabaseError.

// The attempts a password check counts against: per email (lower-cased) and per client
// address. An attempt is counted before its password is checked; a success clears its email's
// and does not count for its address.
struct SignInLimits {
  RateLimiter& perEmail;
  RateLimiter& perAddress;
};

// A new session of an account, and its token (given to the client once, never kept).
struct SignedIn {
  int64_t userId = 0;
  std::string token;
};

// Starts a session for an account; answers its token.
std::string startSession(Storage& storage, int64_t userId);

// Checks an email and password, from the client at `address`, and starts a session.
// Refusals: rateLimited (with the seconds to wait), wrongCredentials.
Outcome<SignedIn> signInWithPassword(Storage& storage, SignInLimits limits,
                                     const std::string& email, const std::string& password,
                                     const std::string& address);

// Ends the session of `token`.
void signOut(Storage& storage, const std::string& token);

// Where sign-in links go: this service sends no mail, so each link is written as a line of
// the outbox file, to the landing page at `landingUrl`.
struct LinkOutbox {
  std::string path;
  std::string landingUrl;
};

// A browser sign-in the app starts; `email` only for "magic_link".
struct BrowserSignIn {
  std::string method;  // "magic_link" or "google"
  std::optional<std::string> email;
  std::string callback;   // where the browser goes back to the app
  std::string challenge;  // the proof key's S256 challenge
};
// Starts a flow that waits ten minutes; for "magic_link" a link goes to the outbox when the
// email has an account (the caller answers the same either way). Answers the flow's id.
std::string startBrowserSignIn(Storage& storage, const BrowserSignIn& signIn,
                               const LinkOutbox& outbox);

// Whether flow `flowId` of `method` is still waiting for the writer.
bool browserSignInWaiting(Storage& storage, const std::string& flowId, const std::string& method);

// A finished browser sign-in: the browser goes back to `callback` with the one-time `code`,
// valid for five minutes.
struct Handoff {
  std::string callback;
  std::string code;
};
// Finishes a waiting "google" flow with an email and password. Refusals: handoffExpired (the
// flow is not waiting), rateLimited, wrongCredentials.
Outcome<Handoff> finishWithPassword(Storage& storage, SignInLimits limits,
                                    const std::string& flowId, const std::string& email,
                                    const std::string& password, const std::string& address);
// Finishes a waiting "magic_link" flow with its link's key. Refusals: handoffExpired (no such
// waiting flow, a wrong key, or an email without an account).
Outcome<Handoff> finishWithLink(Storage& storage, const std::string& flowId,
                                const std::string& key);

// Exchanges a one-time code and the proof key's verifier for a session. A code is spent by its
// first exchange, right or wrong. Refusals: handoffExpired (unknown, spent or expired code, or
// a verifier that does not match the challenge).
Outcome<SignedIn> exchangeCode(Storage& storage, const std::string& code,
                               const std::string& verifier);

}  // namespace kovani::server
