#pragma once

#include <httplib.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace kovani::server {

// What a route answers: JSON by default, or raw content (HTML pages, redirects).
struct Reply {
  int status = 200;
  nlohmann::json body = nlohmann::json::object();
  std::vector<std::pair<std::string, std::string>> headers;
  std::string rawBody;      // used instead of `body` when `contentType` is set
  std::string contentType;
};

// Registers routes on the HTTP server with the service's shared handling: errors become the
// error envelope, unexpected failures a 500 `server_error` (logged without request data), and
// each request is logged as one line of method, route template, status and milliseconds.
class Router {
 public:
  using Handler = std::function<Reply(const httplib::Request&)>;

  explicit Router(httplib::Server& server);

  // `pattern` is a regular expression of the whole path; `routeTemplate` is what the log shows.
  void add(const std::string& method, const std::string& routeTemplate, const std::string& pattern, Handler handler);

 private:
  httplib::Server& server_;
};

// The numeric path parameter `index` of a matched route (an identifier: 1..2147483647),
// or a 404 for anything else.
int64_t pathId(const httplib::Request& request, size_t index);

}  // namespace kovani::server
