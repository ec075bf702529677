#include "auth/sign_in.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <semaphore>

#include "auth/crypto.h"
#include "service_context.h"

namespace kovani::server {

namespace {

constexpr int64_t kFlowLifetimeSeconds = 600;
constexpr int64_t kCodeLifetimeSeconds = 300;

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Each password check holds Argon2id's 64 MiB while it runs: a few at a time keep a burst of
// sign-ins from taking the machine's memory, and more would not finish sooner on its cores.
std::counting_semaphore<> passwordChecks(4);

// Admits a sign-in attempt, counting it for the email and the address before its password is
// checked; declines with rateLimited when either has used its attempts. Answers the time it was
// counted at.
int64_t admitSignIn(SignInLimits limits, const std::string& emailKey, const std::string& address) {
  const int64_t now = epochSeconds();
  int64_t wait = limits.perEmail.admit(emailKey, now);
  if (wait == 0) {
    wait = limits.perAddress.admit(address, now);
    if (wait > 0) limits.perEmail.release(emailKey, now);
  }
  if (wait > 0) decline(Refusal{RefusalKind::rateLimited, std::nullopt, std::nullopt, wait});
  return now;
}

// The account whose email and password match; declines with wrongCredentials otherwise (the
// attempt stays counted).
int64_t checkPassword(Storage& storage, SignInLimits limits, const std::string& email,
                      const std::string& password, const std::string& address) {
  const std::string emailKey = lowerCase(email);
  const int64_t admittedAt = admitSignIn(limits, emailKey, address);
  const auto account = storage.accounts().credentials(email);
  // An unknown email costs the same hash check, so timing does not tell which emails exist.
  static const std::string decoy = hashPassword(randomToken());
  passwordChecks.acquire();
  const bool verified = verifyPassword(account ? account->passwordHash : decoy, password);
  passwordChecks.release();
  if (!verified || !account) decline(RefusalKind::wrongCredentials);
  limits.perEmail.forget(emailKey);
  limits.perAddress.release(address, admittedAt);
  return account->userId;
}

// Gives a finished browser sign-in its one-time code.
Handoff handOff(Storage& storage, const std::string& flowId, int64_t userId,
                const std::string& callback) {
  Handoff handoff{callback, randomToken(32)};
  storage.signInFlows().giveCode(flowId, userId, sha256Hex(handoff.code),
                                 epochSeconds() + kCodeLifetimeSeconds);
  return handoff;
}

std::optional<SignInFlow> waitingFlow(Storage& storage, const std::string& flowId,
                                      const std::string& method) {
  return storage.signInFlows().findOpen(flowId, method, epochSeconds());
}

}  // namespace

std::string startSession(Storage& storage, int64_t userId) {
  const std::string token = randomToken(32);
  storage.sessions().start(sha256Hex(token), userId, isoNow());
  return token;
}

Outcome<SignedIn> signInWithPassword(Storage& storage, SignInLimits limits,
                                     const std::string& email, const std::string& password,
                                     const std::string& address) {
  return decided([&] {
    const int64_t userId = checkPassword(storage, limits, email, password, address);
    return SignedIn{userId, startSession(storage, userId)};
  });
}

void signOut(Storage& storage, const std::string& token) {
  storage.sessions().end(sha256Hex(token), isoNow());
}

std::string startBrowserSignIn(Storage& storage, const BrowserSignIn& signIn,
                               const LinkOutbox& outbox) {
  SignInFlow flow;
  flow.id = randomToken(24);
  flow.method = signIn.method;
  flow.email = signIn.email;
  flow.callback = signIn.callback;
  flow.challenge = signIn.challenge;
  flow.expiresAt = epochSeconds() + kFlowLifetimeSeconds;
  storage.signInFlows().create(flow);
  if (signIn.method == "magic_link" && signIn.email &&
      storage.accounts().credentials(*signIn.email)) {
    const std::string key = randomToken(32);
    storage.signInFlows().setLinkKeyHash(flow.id, sha256Hex(key));
    std::ofstream file(outbox.path, std::ios::app);
    file << *signIn.email << ' ' << outbox.landingUrl << "?flow=" << flow.id << "&key=" << key
         << '\n';
    std::fprintf(stderr, "sign-in link written to the outbox\n");
  }
  return flow.id;
}

bool browserSignInWaiting(Storage& storage, const std::string& flowId, const std::string& method) {
  return waitingFlow(storage, flowId, method).has_value();
}

Outcome<Handoff> finishWithPassword(Storage& storage, SignInLimits limits,
                                    const std::string& flowId, const std::string& email,
                                    const std::string& password, const std::string& address) {
  return decided([&] {
    const auto flow = waitingFlow(storage, flowId, "google");
    if (!flow) decline(RefusalKind::handoffExpired);
    const int64_t userId = checkPassword(storage, limits, email, password, address);
    return handOff(storage, flowId, userId, flow->callback);
  });
}

Outcome<Handoff> finishWithLink(Storage& storage, const std::string& flowId,
                                const std::string& key) {
  return decided([&] {
    const auto flow = waitingFlow(storage, flowId, "magic_link");
    if (!flow || !flow->linkKeyHash || key.empty() ||
        !sameSecret(*flow->linkKeyHash, sha256Hex(key)))
      decline(RefusalKind::handoffExpired);
    const auto userId = storage.signInFlows().accountOfEmail(flowId);
    if (!userId) decline(RefusalKind::handoffExpired);
    return handOff(storage, flowId, *userId, flow->callback);
  });
}

Outcome<SignedIn> exchangeCode(Storage& storage, const std::string& code,
                               const std::string& verifier) {
  // The spent code is kept even when the verifier is wrong, so the refusal comes after the
  // transaction.
  const std::optional<int64_t> userId = storage.transaction([&]() -> std::optional<int64_t> {
    const auto flow = storage.signInFlows().findByCode(sha256Hex(code));
    if (!flow || flow->used || flow->codeExpiresAt.value_or(0) <= epochSeconds())
      return std::nullopt;
    // A code is spent by its first exchange, right or wrong, so it cannot be guessed at.
    storage.signInFlows().markUsed(flow->id);
    if (!sameSecret(sha256Base64Url(verifier), flow->challenge)) return std::nullopt;
    return flow->userId.value_or(0);
  });
  if (!userId) return Refusal{RefusalKind::handoffExpired};
  return SignedIn{*userId, startSession(storage, *userId)};
}

}  // namespace kovani::server
