#pragma once

#include <httplib.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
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
  using Handler = std::function<Reply(const httplib::Request&)>;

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
// literally, and each "{name}" one path parameter of 1 to 12 digits (see pathId).
std::string routePattern(const std::string& routeTemplate);

// The numeric path parameter `index` of a matched route (an identifier: 1..2147483647),
// or a 404 for anything else.
int64_t pathId(const httplib::Request& request, size_t index);

}  // namespace kovani::server
