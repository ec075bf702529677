#include "auth/auth_routes.h"

#include <regex>

#include "auth/sign_in.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "http/refusal_answer.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const char* const kCallbackPage = "/api/v1/auth/native/google/";
const char* const kLandingPage = "/api/v1/auth/native/landing/";

bool isAllowedCallback(const std::string& callback) {
  static const std::regex loopback(R"(^http://127\.0\.0\.1:(\d{4,5})/callback$)");
  if (callback == "kovani://auth/callback" || callback == "kovani-orvane://auth/callback")
    return true;
  std::smatch match;
  if (callback.size() > 64 || !std::regex_match(callback, match, loopback)) return false;
  const int port = std::stoi(match[1].str());
  return port >= 1024 && port <= 65535;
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

// Sends the browser back to the app with its one-time code.
Reply redirectWithCode(const Handoff& handoff) {
  Reply reply;
  reply.status = 302;
  reply.headers.push_back({"Location", handoff.callback + "?code=" + handoff.code});
  reply.contentType = "text/plain; charset=utf-8";
  reply.rawBody = "Returning to Kovani…";
  return reply;
}

Reply signedIn(const SignedIn& session, json user) {
  Reply reply;
  reply.headers.push_back({"set-auth-token", session.token});
  user["id"] = std::to_string(session.userId);
  reply.body = {{"user", user}};
  return reply;
}

SignInLimits limitsOf(ServiceContext& context) {
  return {context.emailLimiter(), context.addressLimiter()};
}

Reply expiredPage() {
  return page(404,
              "<h1>Kovani</h1><p>This sign-in is no longer waiting. Start again from the app.</p>");
}

}  // namespace

void addAuthRoutes(Router& router, ServiceContext& context) {
  router.add("POST", "/api/auth/sign-in/email/", [&context](const RouteRequest& request) {
    const JsonBody body = JsonBody::parse(request.http.body);
    body.allowOnly({"email", "password"});
    const std::string email = body.string("email", 3, 254);
    const std::string password = body.string("password", 1, 1024);
    const SignedIn session = answered(signInWithPassword(
        context.storage(), limitsOf(context), email, password, request.http.remote_addr));
    return signedIn(session, {{"email", email}});
  });

  router.add("POST", "/api/auth/sign-out/", [&context](const RouteRequest& request) {
    context.authenticatedUser(request.http);
    signOut(context.storage(), bearerToken(request.http));
    return Reply{200, {{"success", true}}};
  });

  router.add("POST", "/api/v1/auth/native/start/", [&context](const RouteRequest& request) {
    static const std::regex challengePattern("^[A-Za-z0-9_-]{43}$");
    static const std::regex emailPattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    const JsonBody body = JsonBody::parse(request.http.body);
    BrowserSignIn signIn;
    signIn.method = body.oneOf("method", {"magic_link", "google"});
    const bool byLink = signIn.method == "magic_link";
    if (byLink) {
      body.allowOnly({"method", "email", "callback", "challenge", "challengeMethod"});
    } else {
      body.allowOnly({"method", "callback", "challenge", "challengeMethod"});
    }
    signIn.callback = body.string("callback", 1, 64);
    if (!isAllowedCallback(signIn.callback))
      refuseField("callback", "callback target is not on the allow-list");
    signIn.challenge = body.string("challenge", 43, 43);
    if (!std::regex_match(signIn.challenge, challengePattern))
      refuseField("challenge", "Expected a S256 challenge.");
    body.oneOf("challengeMethod", {"S256"});
    if (byLink) {
      signIn.email = body.string("email", 3, 254);
      if (!std::regex_match(*signIn.email, emailPattern))
        refuseField("email", "Expected an email address.");
    }
    const std::string flowId = startBrowserSignIn(
        context.storage(), signIn, {context.outboxPath(), context.origin() + kLandingPage});
    if (!byLink) {
      return Reply{200,
                   {{"method", "google"},
                    {"browserUrl", context.origin() + kCallbackPage + "?flow=" + flowId}}};
    }
    // The answer is the same whether or not the email has an account.
    return Reply{200, {{"method", "magic_link"}, {"sent", true}}};
  });

  router.add("GET", "/api/v1/auth/native/google/", [&context](const RouteRequest& request) {
    const std::string flowId = request.http.get_param_value("flow");
    if (!browserSignInWaiting(context.storage(), flowId, "google")) return expiredPage();
    return signInForm(flowId, "", "");
  });

  router.add("POST", "/api/v1/auth/native/google/", [&context](const RouteRequest& request) {
    const std::string flowId = request.http.get_param_value("flow");
    const std::string email = request.http.get_param_value("email");
    const std::string password = request.http.get_param_value("password");
    const Outcome<Handoff> finished = finishWithPassword(
        context.storage(), limitsOf(context), flowId, email, password, request.http.remote_addr);
    if (!finished.refused()) return redirectWithCode(finished.value());
    switch (finished.refusal().kind) {
      case RefusalKind::rateLimited:
        return signInForm(flowId, email, "Too many attempts. Wait a minute and try again.");
      case RefusalKind::wrongCredentials:
        return signInForm(flowId, email, "That email and password did not match an account.");
      default:
        return expiredPage();
    }
  });

  router.add("GET", "/api/v1/auth/native/landing/", [&context](const RouteRequest& request) {
    const Outcome<Handoff> finished =
        finishWithLink(context.storage(), request.http.get_param_value("flow"),
                       request.http.get_param_value("key"));
    if (finished.refused()) return expiredPage();
    return redirectWithCode(finished.value());
  });

  router.add("POST", "/api/v1/auth/native/exchange/", [&context](const RouteRequest& request) {
    static const std::regex codePattern("^[A-Za-z0-9_-]{16,128}$");
    static const std::regex verifierPattern("^[A-Za-z0-9_-]{43,128}$");
    const JsonBody body = JsonBody::parse(request.http.body);
    body.allowOnly({"code", "verifier"});
    const std::string code = body.string("code", 16, 128);
    const std::string verifier = body.string("verifier", 43, 128);
    if (!std::regex_match(code, codePattern)) refuseField("code", "Expected a sign-in code.");
    if (!std::regex_match(verifier, verifierPattern))
      refuseField("verifier", "Expected a proof-key verifier.");
    return signedIn(answered(exchangeCode(context.storage(), code, verifier)), json::object());
  });
}

}  // namespace kovani::server
