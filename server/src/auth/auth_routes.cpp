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
  if (callback == "kovani://auth/callback" || callback == "kovani-orvane://auth/callback") return true;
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
int64_t admitSignIn(ServiceContext& context, const std::string& emailKey, const std::string& address) {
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
std::optional<int64_t> checkPassword(ServiceContext& context, const std::string& email, const std::string& password,
                                     const std::string& address) {
  const std::string emailKey = lowerCase(email);
  const int64_t admittedAt = admitSignIn(context, emailKey, address);
  const auto row = context.db().queryOne("SELECT id, password_hash FROM users WHERE email = ?", {email});
  // An unknown email costs the same hash check, so timing does not tell which emails exist.
  static const std::string decoy = hashPassword(randomToken());
  passwordChecks.acquire();
  const bool verified = verifyPassword(row ? row->text(1) : decoy, password);
  passwordChecks.release();
  if (!verified || !row) return std::nullopt;
  // A writer who gets in starts afresh for their email, and a success is no guess for the address.
  context.emailLimiter().forget(emailKey);
  context.addressLimiter().release(address, admittedAt);
  return row->integer(0);
}

Reply signedIn(Database& db, int64_t userId, json user) {
  Reply reply;
  reply.headers.push_back({"set-auth-token", startSession(db, userId)});
  user["id"] = std::to_string(userId);
  reply.body = {{"user", user}};
  return reply;
}

// Gives a finished browser sign-in its one-time code and sends the browser back to the app.
Reply redirectWithCode(Database& db, const std::string& flowId, int64_t userId, const std::string& callback) {
  const std::string code = randomToken(32);
  db.execute("UPDATE native_flows SET user_id = ?, code_hash = ?, code_expires_at = ? WHERE id = ?",
             {userId, sha256Hex(code), epochSeconds() + kCodeLifetimeSeconds, flowId});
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
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

Reply page(int status, const std::string& body) {
  Reply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  reply.headers.push_back({"Content-Security-Policy",
                           "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' kovani: "
                           "kovani-orvane: http://127.0.0.1:*; frame-ancestors 'none'"});
  reply.rawBody = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Kovani sign-in</title>"
                  "<style>body{font:16px system-ui,sans-serif;max-width:26rem;margin:4rem auto;padding:0 1rem}"
                  "label,input,button{display:block;width:100%;margin:.4rem 0}</style></head><body>" +
                  body + "</body></html>";
  return reply;
}

Reply signInForm(const std::string& flowId, const std::string& email, const std::string& message) {
  return page(message.empty() ? 200 : 401,
              "<h1>Kovani</h1><p>Sign in to continue in the app.</p>" +
                  (message.empty() ? std::string() : "<p role=\"alert\">" + htmlEscaped(message) + "</p>") +
                  "<form method=\"post\" action=\"" + kCallbackPage + "\">"
                  "<input type=\"hidden\" name=\"flow\" value=\"" + htmlEscaped(flowId) + "\">"
                  "<label>Email<input type=\"email\" name=\"email\" required value=\"" + htmlEscaped(email) + "\"></label>"
                  "<label>Password<input type=\"password\" name=\"password\" required></label>"
                  "<button type=\"submit\">Sign in</button></form>");
}

Reply expiredPage() { return page(404, "<h1>Kovani</h1><p>This sign-in is no longer waiting. Start again from the app.</p>"); }

// An open browser flow of `method`: not expired and not yet given a code.
std::optional<SqlRow> openFlow(Database& db, const std::string& flowId, const char* method) {
  return db.queryOne(
      "SELECT callback, link_key_hash FROM native_flows WHERE id = ? AND method = ? AND expires_at > ? "
      "AND code_hash IS NULL AND used = 0",
      {flowId, method, epochSeconds()});
}

}  // namespace

std::string startSession(Database& db, int64_t userId) {
  const std::string token = randomToken(32);
  db.execute("INSERT INTO sessions (token_hash, user_id, created_at) VALUES (?, ?, ?)",
             {sha256Hex(token), userId, isoNow()});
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
    return signedIn(context.db(), *userId, {{"email", email}});
  });

  router.add("POST", "/api/auth/sign-out/", [&context](const httplib::Request& request) {
    context.authenticatedUser(request);
    context.db().execute("UPDATE sessions SET ended_at = ? WHERE token_hash = ?", {isoNow(), sha256Hex(bearerToken(request))});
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
    if (!isAllowedCallback(callback)) refuseField("callback", "callback target is not on the allow-list");
    const std::string challenge = body.string("challenge", 43, 43);
    if (!std::regex_match(challenge, challengePattern)) refuseField("challenge", "Expected a S256 challenge.");
    body.oneOf("challengeMethod", {"S256"});
    std::string email;
    if (method == "magic_link") {
      email = body.string("email", 3, 254);
      if (!std::regex_match(email, emailPattern)) refuseField("email", "Expected an email address.");
    }

    const std::string flowId = randomToken(24);
    Database& db = context.db();
    db.execute("INSERT INTO native_flows (id, method, email, callback, challenge, expires_at) VALUES (?, ?, ?, ?, ?, ?)",
               {flowId, method, email.empty() ? SqlValue(nullptr) : SqlValue(email), callback, challenge,
                epochSeconds() + kFlowLifetimeSeconds});
    if (method == "google") {
      return Reply{200, {{"method", "google"}, {"browserUrl", context.origin() + kCallbackPage + "?flow=" + flowId}}};
    }
    // This service sends no mail: the link goes to the outbox file beside the database. The
    // answer is the same whether or not the email has an account.
    if (db.queryOne("SELECT id FROM users WHERE email = ?", {email})) {
      const std::string key = randomToken(32);
      db.execute("UPDATE native_flows SET link_key_hash = ? WHERE id = ?", {sha256Hex(key), flowId});
      std::ofstream outbox(context.outboxPath(), std::ios::app);
      outbox << email << ' ' << context.origin() << kLandingPage << "?flow=" << flowId << "&key=" << key << '\n';
      std::fprintf(stderr, "sign-in link written to the outbox\n");
    }
    return Reply{200, {{"method", "magic_link"}, {"sent", true}}};
  });

  router.add("GET", "/api/v1/auth/native/google/", [&context](const httplib::Request& request) {
    const std::string flowId = request.get_param_value("flow");
    if (!openFlow(context.db(), flowId, "google")) return expiredPage();
    return signInForm(flowId, "", "");
  });

  router.add("POST", "/api/v1/auth/native/google/", [&context](const httplib::Request& request) {
    const std::string flowId = request.get_param_value("flow");
    const std::string email = request.get_param_value("email");
    const std::string password = request.get_param_value("password");
    Database& db = context.db();
    const auto flow = openFlow(db, flowId, "google");
    if (!flow) return expiredPage();
    std::optional<int64_t> userId;
    try {
      userId = checkPassword(context, email, password, request.remote_addr);
    } catch (const ApiError& error) {
      return signInForm(flowId, email, "Too many attempts. Wait a minute and try again.");
    }
    if (!userId) return signInForm(flowId, email, "That email and password did not match an account.");
    return redirectWithCode(db, flowId, *userId, flow->text(0));
  });

  router.add("GET", "/api/v1/auth/native/landing/", [&context](const httplib::Request& request) {
    const std::string flowId = request.get_param_value("flow");
    const std::string key = request.get_param_value("key");
    Database& db = context.db();
    const auto flow = openFlow(db, flowId, "magic_link");
    if (!flow || flow->isNull(1) || key.empty() || !sameSecret(flow->text(1), sha256Hex(key))) return expiredPage();
    const auto user = db.queryOne("SELECT u.id FROM users u JOIN native_flows f ON f.email = u.email WHERE f.id = ?", {flowId});
    if (!user) return expiredPage();
    return redirectWithCode(db, flowId, user->integer(0), flow->text(0));
  });

  router.add("POST", "/api/v1/auth/native/exchange/", [&context](const httplib::Request& request) {
    static const std::regex codePattern("^[A-Za-z0-9_-]{16,128}$");
    static const std::regex verifierPattern("^[A-Za-z0-9_-]{43,128}$");
    const JsonBody body = JsonBody::parse(request.body);
    body.allowOnly({"code", "verifier"});
    const std::string code = body.string("code", 16, 128);
    const std::string verifier = body.string("verifier", 43, 128);
    if (!std::regex_match(code, codePattern)) refuseField("code", "Expected a sign-in code.");
    if (!std::regex_match(verifier, verifierPattern)) refuseField("verifier", "Expected a proof-key verifier.");
    Database& db = context.db();
    const std::optional<int64_t> userId = db.transaction([&]() -> std::optional<int64_t> {
      const auto flow = db.queryOne(
          "SELECT id, challenge, user_id, code_expires_at, used FROM native_flows WHERE code_hash = ?", {sha256Hex(code)});
      if (!flow || flow->integer(4) != 0 || flow->integer(3) <= epochSeconds()) return std::nullopt;
      // A code is spent by its first exchange, right or wrong, so it cannot be guessed at.
      db.execute("UPDATE native_flows SET used = 1 WHERE id = ?", {flow->text(0)});
      if (!sameSecret(sha256Base64Url(verifier), flow->text(1))) return std::nullopt;
      return flow->integer(2);
    });
    if (!userId) refuse(400, "handoff_expired", "This sign-in is no longer waiting.");
    return signedIn(db, *userId, json::object());
  });
}

}  // namespace kovani::server
