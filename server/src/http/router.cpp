#include "http/router.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "http/api_error.h"
#include "http/request_framing.h"
#include "store/storage.h"

namespace kovani::server {

namespace {

using Clock = std::chrono::steady_clock;

// Per worker thread: what the log line of the request in progress needs.
thread_local Clock::time_point requestStart;
thread_local std::string routeTemplate;
// Per worker thread: how the body of the request in progress travels (read from its headers).
thread_local BodyFraming requestFraming;

// Serialises JSON for a client. Text that is not UTF-8 (a name a client sent) is replaced
// rather than failing the answer.
std::string dumpForClient(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write(httplib::Response& response, const Reply& reply) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  if (!reply.contentType.empty()) {
    response.set_content(reply.rawBody, reply.contentType.c_str());
  } else {
    response.set_content(dumpForClient(reply.body), "application/json");
  }
}

void writeError(httplib::Response& response, const ApiError& error) {
  response.status = error.status;
  if (error.retryAfterSeconds > 0)
    response.set_header("Retry-After", std::to_string(error.retryAfterSeconds));
  response.set_content(dumpForClient(errorEnvelope(error)), "application/json");
}

const char* codeForStatus(int status) {
  switch (status) {
    case 400:
      return "invalid_request";
    case 401:
      return "unauthorized";
    case 404:
    case 405:
      return "not_found";
    case 413:
      return "payload_too_large";
    case 429:
      return "rate_limited";
    default:
      return status >= 500 ? "server_error" : "invalid_request";
  }
}

// A sign-in form holds an email and a password.
constexpr size_t kMaxFormBytes = 8192;

// Answers a refusal after which the connection is closed (its body is left unread).
void refuseAndClose(httplib::Response& response, const ApiError& error) {
  writeError(response, error);
  response.set_header("Connection", "close");
  if (Connection* connection = Connection::current()) connection->closeAfterReply();
}

// Reads the body of a request whose framing was accepted, up to `maxBodyBytes` of its
// content; answers the refusal when it cannot.
std::optional<ApiError> readBody(const httplib::Request& request,
                                 const httplib::ContentReader& reader, size_t maxBodyBytes,
                                 std::string& body) {
  if (!requestFraming.pending()) return std::nullopt;
  bool tooLarge = false;
  const bool read = reader([&](const char* data, size_t length) {
    if (length > maxBodyBytes - body.size()) {
      tooLarge = true;
      return false;
    }
    body.append(data, length);
    return true;
  });
  Connection* connection = Connection::current();
  if (read) {
    // The HTTP layer answers a DELETE without a length as read without reading its chunks:
    // those stay unread, and the connection closes after the answer.
    const bool chunksLeft =
        request.method == "DELETE" && requestFraming.kind == BodyFraming::Kind::chunked;
    if (connection && !chunksLeft) connection->bodyConsumed();
    return std::nullopt;
  }
  if (tooLarge || (connection && connection->bodyOverBudget())) {
    return ApiError{413, "payload_too_large", "The request body is too large."};
  }
  return ApiError{400, "invalid_request", "The request body could not be read."};
}

}  // namespace

Router::Router(ServiceHttpServer& server, size_t maxBodyBytes)
    : server_(server), maxBodyBytes_(maxBodyBytes) {
  server_.set_payload_max_length(maxBodyBytes);
  // Runs once the head is read and before any of the body is.
  server_.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        requestStart = Clock::now();
        routeTemplate = "(no route)";
        FramingVerdict verdict = readFraming(request.headers, maxBodyBytes_);
        requestFraming = verdict.framing;
        if (Connection* connection = Connection::current()) {
          // Chunk framing may add to the content; twice the limit bounds what the body may take on
          // the wire.
          connection->beginBody(verdict.framing.pending(),
                                2 * static_cast<uint64_t>(maxBodyBytes_) + 64 * 1024);
        }
        if (!verdict.refusal && !hasRoute(request))
          verdict.refusal = ApiError{404, "not_found", "Not found."};
        if (verdict.refusal) {
          // A body a little over the limit is let in and dropped before the answer, so that
          // clients which cannot take an answer mid-body see it; one beyond that is answered at
          // once.
          Connection* connection = Connection::current();
          if (connection && verdict.framing.kind == BodyFraming::Kind::length) {
            connection->dropBody(verdict.framing.length);
          }
          refuseAndClose(response, *verdict.refusal);
          return httplib::Server::HandlerResponse::Handled;
        }
        // Only the routes that take a body read one; any other leaves it unread and the
        // connection closes after the answer.
        if (verdict.framing.pending() && (request.method == "GET" || request.method == "HEAD")) {
          response.set_header("Connection", "close");
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  // Refusals made by the HTTP layer itself (a head it cannot read) get the envelope too.
  server_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    const char* message = response.status == 413   ? "The request body is too large."
                          : response.status == 404 ? "Not found."
                                                   : "The request could not be read.";
    writeError(response, ApiError{response.status, codeForStatus(response.status), message});
  });
  // A failure no route caught: the client learns nothing of it but that the service failed.
  server_.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& error) {
          std::fprintf(stderr, "failure on %s: %s\n", routeTemplate.c_str(), error.what());
        } catch (...) {
          std::fprintf(stderr, "failure on %s\n", routeTemplate.c_str());
        }
        response.headers.clear();
        writeError(response, ApiError{500, "server_error", "The service failed; try again."});
      });
  server_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    const auto elapsed =
        std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
    std::fprintf(stderr, "%s %s %d %.1fms\n", request.method.c_str(), routeTemplate.c_str(),
                 response.status, elapsed);
  });
}

bool Router::hasRoute(const httplib::Request& request) const {
  const std::string& method = request.method == "HEAD" ? std::string("GET") : request.method;
  for (const Route& route : routes_) {
    if (route.method == method && std::regex_match(request.path, route.pattern)) return true;
  }
  return false;
}

// The suffix of a parameter that is a token rather than an identifier ("{shortId:token}").
constexpr std::string_view kTokenSuffix = ":token";

std::string routePattern(const std::string& routeTemplate) {
  std::string pattern;
  for (size_t at = 0; at < routeTemplate.size(); ++at) {
    const char c = routeTemplate[at];
    if (c == '{') {
      const size_t close = routeTemplate.find('}', at);
      if (close == std::string::npos)
        throw std::invalid_argument("route template with an open parameter");
      const std::string_view parameter(routeTemplate.data() + at + 1, close - at - 1);
      pattern += parameter.ends_with(kTokenSuffix) ? R"(([A-Za-z0-9_-]{1,64}))" : R"((\d{1,12}))";
      at = close;
    } else {
      if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) pattern += '\\';
      pattern += c;
    }
  }
  return pattern;
}

std::vector<std::string> routeParameterNames(const std::string& routeTemplate) {
  std::vector<std::string> names;
  for (size_t open = routeTemplate.find('{'); open != std::string::npos;
       open = routeTemplate.find('{', open + 1)) {
    const size_t close = routeTemplate.find('}', open);
    if (close == std::string::npos)
      throw std::invalid_argument("route template with an open parameter");
    std::string name = routeTemplate.substr(open + 1, close - open - 1);
    if (std::string_view(name).ends_with(kTokenSuffix))
      name.resize(name.size() - kTokenSuffix.size());
    names.push_back(std::move(name));
  }
  return names;
}

void Router::add(const std::string& method, const std::string& templateText, Handler handler) {
  const std::string pattern = routePattern(templateText);
  auto respond = [templateText, names = routeParameterNames(templateText),
                  handler = std::move(handler)](const httplib::Request& request,
                                                httplib::Response& response) {
    routeTemplate = templateText;
    try {
      write(response, handler(RouteRequest{request, names}));
    } catch (const ApiError& error) {
      writeError(response, error);
    } catch (const DatabaseError& error) {
      std::fprintf(stderr, "database failure on %s: %s\n", templateText.c_str(),
                   error.what.c_str());
      writeError(response, ApiError{500, "server_error", "The service failed; try again."});
    } catch (const std::exception& error) {
      std::fprintf(stderr, "failure on %s: %s\n", templateText.c_str(), error.what());
      writeError(response, ApiError{500, "server_error", "The service failed; try again."});
    }
  };
  // Every method but GET may carry a body, which this route reads itself, within the limit.
  auto withBody = [respond, templateText, maxBodyBytes = maxBodyBytes_](
                      const httplib::Request& request, httplib::Response& response,
                      const httplib::ContentReader& reader) {
    routeTemplate = templateText;
    // The HTTP layer's request object is its own, not const: the body and form fields read
    // here go where the routes read them.
    auto& readRequest = const_cast<httplib::Request&>(request);
    if (const auto refusal = readBody(request, reader, maxBodyBytes, readRequest.body)) {
      refuseAndClose(response, *refusal);
      return;
    }
    if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) ==
        0) {
      if (request.body.size() > kMaxFormBytes) {
        refuseAndClose(response,
                       ApiError{413, "payload_too_large", "The request body is too large."});
        return;
      }
      httplib::detail::parse_query_text(request.body, readRequest.params);
    }
    respond(request, response);
  };
  routes_.push_back({method, std::regex(pattern)});
  if (method == "GET")
    server_.Get(pattern, respond);
  else if (method == "POST")
    server_.Post(pattern, withBody);
  else if (method == "PUT")
    server_.Put(pattern, withBody);
  else if (method == "PATCH")
    server_.Patch(pattern, withBody);
  else if (method == "DELETE")
    server_.Delete(pattern, withBody);
}

namespace {
// The text of the path parameter `name`.
std::string pathText(const RouteRequest& request, std::string_view name) {
  const auto& names = request.parameterNames;
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) throw std::invalid_argument("no such path parameter");
  // The match's first group is the whole path; the parameters follow in template order.
  const size_t group = static_cast<size_t>(found - names.begin()) + 1;
  if (group >= request.http.matches.size()) refuseNotFound();
  return request.http.matches[group].str();
}
}  // namespace

std::string pathToken(const RouteRequest& request, std::string_view name) {
  return pathText(request, name);
}

int64_t pathId(const RouteRequest& request, std::string_view name) {
  const std::string text = pathText(request, name);
  if (text.empty() || text.size() > 10 || text[0] == '0') refuseNotFound();
  const int64_t value = std::stoll(text);
  if (value < 1 || value > 2147483647) refuseNotFound();
  return value;
}

}  // namespace kovani::server
