#include "auth/auth_routes.h"

#include <fstream>
#include <regex>
#include <semaphore>

#include "auth/crypto.h"
#include "http/api_error.h"
#include "http/json_body.h"

namespace kovani::server {

using nlohmann::json;

namespace {

constexpr int64_t kFlowLifetimeSeconds = 600;
constexpr int64_t kCodeLifetimeSeconds = 300;
const char* const kCallbackPage = "/api/v1/auth/native/google/";
const char* const kLandingPage = "/api/v1/auth/native/landing/";

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isAllowedCallback(const std::string& callback) {
  static const std::regex loopback(R"(^http://127\.0\.0\.1:(\d{4,5})/callback$)");
  if (callback == "kovani://auth/callback" || callback == "kovani-orvane://auth/callback")
    return true;
  std::smatch match;
  if (callback.size() > 64 || !std::regex_match(callback, match, loopback)) return false;
  const int port = std::stoi(match[1].str());
  return port >= 1024 && port <= 65535;
}

// Each password check holds Argon2id's 64 MiB while it runs: a few at a time keep a burst of
// sign-ins from taking the machine's memory, and more would not finish sooner on its cores.
std::counting_semaphore<> passwordChecks(4);

// Admits a sign-in attempt, counting it for the email and the address before its password is
// checked; refuses with 429 when either has used its attempts. Answers the time it was counted at.
int64_t admitSignIn(ServiceContext& context, const std::string& emailKey,
                    const std::string& address) {
  const int64_t now = epochSeconds();
  int64_t wait = context.emailLimiter().admit(emailKey, now);
  if (wait == 0) {
    wait = context.addressLimiter().admit(address, now);
    if (wait > 0) context.emailLimiter().release(emailKey, now);
  }
  if (wait > 0) {
    ApiError error{429, "rate_limited", "Too many sign-in attempts; wait a little."};
    error.retryAfterSeconds = static_cast<int>(wait);
    throw error;
  }
  return now;
}

// The account whose email and password match, or nullopt (the attempt stays counted).
std::optional<int64_t> checkPassword(ServiceContext& context, const std::string& email,
                                     const std::string& password, const std::string& address) {
  const std::string emailKey = lowerCase(email);
  const int64_t admittedAt = admitSignIn(context, emailKey, address);
  const auto account = context.storage().accounts().credentials(email);
  // An unknown email costs the same hash check, so timing does not tell which emails exist.
  static const std::string decoy = hashPassword(randomToken());
  passwordChecks.acquire();
  const bool verified = verifyPassword(account ? account->passwordHash : decoy, password);
  passwordChecks.release();
  if (!verified || !account) return std::nullopt;
  // A writer who gets in starts afresh for their email, and a success is no guess for the address.
  context.emailLimiter().forget(emailKey);
  context.addressLimiter().release(address, admittedAt);
  return account->userId;
}

Reply signedIn(Storage& storage, int64_t userId, json user) {
  Reply reply;
  reply.headers.push_back({"set-auth-token", startSession(storage, userId)});
  user["id"] = std::to_string(userId);
  reply.body = {{"user", user}};
  return reply;
}

// Gives a finished browser sign-in its one-time code and sends the browser back to the app.
Reply redirectWithCode(Storage& storage, const std::string& flowId, int64_t userId,
                       const std::string& callback) {
  const std::string code = randomToken(32);
  storage.signInFlows().giveCode(flowId, userId, sha256Hex(code),
                                 epochSeconds() + kCodeLifetimeSeconds);
  Reply reply;
  reply.status = 302;
  reply.headers.push_back({"Location", callback + "?code=" + code});
  reply.contentType = "text/plain; charset=utf-8";
  reply.rawBody = "Returning to Kovani…";
  return reply;
}

std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Reply page(int status, const std::string& body) {
  Reply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  reply.headers.push_back(
      {"Content-Security-Policy",
       "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' kovani: "
       "kovani-orvane: http://127.0.0.1:*; frame-ancestors 'none'"});
  reply.rawBody =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Kovani sign-in</title>"
      "<style>body{font:16px system-ui,sans-serif;max-width:26rem;margin:4rem auto;padding:0 1rem}"
      "label,input,button{display:block;width:100%;margin:.4rem 0}</style></head><body>" +
      body + "</body></html>";
  return reply;
}

Reply signInForm(const std::string& flowId, const std::string& email, const std::string& message) {
  return page(
      message.empty() ? 200 : 401,
      "<h1>Kovani</h1><p>Sign in to continue in the app.</p>" +
          (message.empty() ? std::string() : "<p role=\"alert\">" + htmlEscaped(message) + "</p>") +
          "<form method=\"post\" action=\"" + kCallbackPage +
          "\">"
          "<input type=\"hidden\" name=\"flow\" value=\"" +
          htmlEscaped(flowId) +
          "\">"
          "<label>Email<input type=\"email\" name=\"email\" required value=\"" +
          htmlEscaped(email) +
          "\"></label>"
          "<label>Password<input type=\"password\" name=\"password\" required></label>"
          "<button type=\"submit\">Sign in</button></form>");
}

Reply expiredPage() {
  return page(404,
              "<h1>Kovani</h1><p>This sign-in is no longer waiting. Start again from the app.</p>");
}

// An open browser flow of `method`: not expired and not yet given a code.
std::optional<SignInFlow> openFlow(Storage& storage, const std::string& flowId,
                                   const char* method) {
  return storage.signInFlows().findOpen(flowId, method, epochSeconds());
}

}  // namespace

std::string startSession(Storage& storage, int64_t userId) {
  const std::string token = randomToken(32);
  storage.sessions().start(sha256Hex(token), userId, isoNow());
  return token;
}

void addAuthRoutes(Router& router, ServiceContext& context) {
  router.add("POST", "/api/auth/sign-in/email/", [&context](const httplib::Request& request) {
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"email", "password"});
    const std::string email = body.string("email", 3, 254);
    const std::string password = body.string("password", 1, 1024);
    const auto userId = checkPassword(context, email, password, request.remote_addr);
    if (!userId) refuse(401, "unauthorized", "That email and password did not match an account.");
    return signedIn(context.storage(), *userId, {{"email", email}});
  });

  router.add("POST", "/api/auth/sign-out/", [&context](const httplib::Request& request) {
    context.authenticatedUser(request);
    context.storage().sessions().end(sha256Hex(bearerToken(request)), isoNow());
    return Reply{200, {{"success", true}}};
  });

  router.add("POST", "/api/v1/auth/native/start/", [&context](const httplib::Request& request) {
    static const std::regex challengePattern("^[A-Za-z0-9_-]{43}$");
    static const std::regex emailPattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    const JsonBody body = JsonBody::parse(request.body);
    const std::string method = body.oneOf("method", {"magic_link", "google"});
    if (method == "magic_link") {
      body.allowOnly({"method", "email", "callback", "challenge", "challengeMethod"});
    } else {
      body.allowOnly({"method", "callback", "challenge", "challengeMethod"});
    }
    const std::string callback = body.string("callback", 1, 64);
    if (!isAllowedCallback(callback))
      refuseField("callback", "callback target is not on the allow-list");
    const std::string challenge = body.string("challenge", 43, 43);
    if (!std::regex_match(challenge, challengePattern))
      refuseField("challenge", "Expected a S256 challenge.");
    body.oneOf("challengeMethod", {"S256"});
    std::string email;
    if (method == "magic_link") {
      email = body.string("email", 3, 254);
      if (!std::regex_match(email, emailPattern))
        refuseField("email", "Expected an email address.");
    }

    const std::string flowId = randomToken(24);
    Storage& storage = context.storage();
    SignInFlow flow;
    flow.id = flowId;
    flow.method = method;
    if (!email.empty()) flow.email = email;
    flow.callback = callback;
    flow.challenge = challenge;
    flow.expiresAt = epochSeconds() + kFlowLifetimeSeconds;
    storage.signInFlows().create(flow);
    if (method == "google") {
      return Reply{200,
                   {{"method", "google"},
                    {"browserUrl", context.origin() + kCallbackPage + "?flow=" + flowId}}};
    }
    // This service sends no mail: the link goes to the outbox file beside the database. The
    // answer is the same whether or not the email has an account.
    if (storage.accounts().credentials(email)) {
      const std::string key = randomToken(32);
      storage.signInFlows().setLinkKeyHash(flowId, sha256Hex(key));
      std::ofstream outbox(context.outboxPath(), std::ios::app);
      outbox << email << ' ' << context.origin() << kLandingPage << "?flow=" << flowId
             << "&key=" << key << '\n';
      std::fprintf(stderr, "sign-in link written to the outbox\n");
    }
    return Reply{200, {{"method", "magic_link"}, {"sent", true}}};
  });

  router.add("GET", "/api/v1/auth/native/google/", [&context](const httplib::Request& request) {
    const std::string flowId = request.get_param_value("flow");
    if (!openFlow(context.storage(), flowId, "google")) return expiredPage();
    return signInForm(flowId, "", "");
  });

  router.add("POST", "/api/v1/auth/native/google/", [&context](const httplib::Request& request) {
    const std::string flowId = request.get_param_value("flow");
    const std::string email = request.get_param_value("email");
    const std::string password = request.get_param_value("password");
    Storage& storage = context.storage();
    const auto flow = openFlow(storage, flowId, "google");
    if (!flow) return expiredPage();
    std::optional<int64_t> userId;
    try {
      userId = checkPassword(context, email, password, request.remote_addr);
    } catch (const ApiError& error) {
      return signInForm(flowId, email, "Too many attempts. Wait a minute and try again.");
    }
    if (!userId)
      return signInForm(flowId, email, "That email and password did not match an account.");
    return redirectWithCode(storage, flowId, *userId, flow->callback);
  });

  router.add("GET", "/api/v1/auth/native/landing/", [&context](const httplib::Request& request) {
    const std::string flowId = request.get_param_value("flow");
    const std::string key = request.get_param_value("key");
    Storage& storage = context.storage();
    const auto flow = openFlow(storage, flowId, "magic_link");
    if (!flow || !flow->linkKeyHash || key.empty() ||
        !sameSecret(*flow->linkKeyHash, sha256Hex(key)))
      return expiredPage();
    const auto userId = storage.signInFlows().accountOfEmail(flowId);
    if (!userId) return expiredPage();
    return redirectWithCode(storage, flowId, *userId, flow->callback);
  });

  router.add("POST", "/api/v1/auth/native/exchange/", [&context](const httplib::Request& request) {
    static const std::regex codePattern("^[A-Za-z0-9_-]{16,128}$");
    static const std::regex verifierPattern("^[A-Za-z0-9_-]{43,128}$");
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"code", "verifier"});
    const std::string code = body.string("code", 16, 128);
    const std::string verifier = body.string("verifier", 43, 128);
    if (!std::regex_match(code, codePattern)) refuseField("code", "Expected a sign-in code.");
    if (!std::regex_match(verifier, verifierPattern))
      refuseField("verifier", "Expected a proof-key verifier.");
    Storage& storage = context.storage();
    const std::optional<int64_t> userId = storage.transaction([&]() -> std::optional<int64_t> {
      const auto flow = storage.signInFlows().findByCode(sha256Hex(code));
      if (!flow || flow->used || flow->codeExpiresAt.value_or(0) <= epochSeconds())
        return std::nullopt;
      // A code is spent by its first exchange, right or wrong, so it cannot be guessed at.
      storage.signInFlows().markUsed(flow->id);
      if (!sameSecret(sha256Base64Url(verifier), flow->challenge)) return std::nullopt;
      return flow->userId.value_or(0);
    });
    if (!userId) refuse(400, "handoff_expired", "This sign-in is no longer waiting.");
    return signedIn(storage, *userId, json::object());
  });
}

}  // namespace kovani::server
