#pragma once

#include <httplib.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/service_http_server.h"

namespace kovani::server {

// What a route answers: JSON by default, or raw content (HTML pages, redirects).
struct Reply {
  int status = 200;
  nlohmann::json body = nlohmann::json::object();
  std::vector<std::pair<std::string, std::string>> headers;
  std::string rawBody;  // used instead of `body` when `contentType` is set
  std::string contentType;
};

// A request as its route sees it: the HTTP request, and the names of its template's path
// parameters in order, which pathId reads them by.
struct RouteRequest {
  const httplib::Request& http;
  const std::vector<std::string>& parameterNames;
};

// Registers routes on the HTTP server with the service's shared handling: errors become the
// error envelope, unexpected failures a 500 `server_error` (logged without request data, and
// never shown to the client), and each request is logged as one line of method, route
// template, status and milliseconds.
//
// Bodies are the router's to read: a request is refused from its headers alone, before any of
// its body is read, when no route takes its method and path (404) or its framing is refused
// (see readFraming); a body is read only for a route that takes one, and reading stops with a
// 413 as soon as it passes `maxBodyBytes`, whatever its transfer coding.
class Router {
 public:
  using Handler = std::function<Reply(const RouteRequest&)>;

  Router(ServiceHttpServer& server, size_t maxBodyBytes);

  // Answers `method` on the paths `routeTemplate` describes ("/api/v1/desk/drafts/{id}/");
  // the template is also what the log shows.
  void add(const std::string& method, const std::string& routeTemplate, Handler handler);

 private:
  struct Route {
    std::string method;
    std::regex pattern;
  };
  bool hasRoute(const httplib::Request& request) const;

  ServiceHttpServer& server_;
  size_t maxBodyBytes_;
  std::vector<Route> routes_;
};

// The regular expression of the whole path that a route template describes: its text taken
// literally, each "{name}" one path parameter of 1 to 12 digits (see pathId), and each
// "{name:token}" one of 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-" (see pathToken).
// Throws std::invalid_argument for a template with an open parameter.
std::string routePattern(const std::string& routeTemplate);

// The names of a route template's path parameters, in order ("{id}" and "{id:token}" are "id").
std::vector<std::string> routeParameterNames(const std::string& routeTemplate);

// The path parameter `name` of a matched route as an identifier (1..2147483647); a 404 for
// any other value. Throws std::invalid_argument when the route's template has no such
// parameter: that is a fault of the route, answered as a 500.
int64_t pathId(const RouteRequest& request, std::string_view name);

// The path parameter `name` of a matched route as written (a "{name:token}" parameter); the
// route checks its own rule. Throws std::invalid_argument like pathId.
std::string pathToken(const RouteRequest& request, std::string_view name);

}  // namespace kovani::server
