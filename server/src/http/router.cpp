#include "http/router.h"

#include <chrono>
#include <cstdio>

#include "http/api_error.h"
#include "store/database.h"

namespace kovani::server {

namespace {

using Clock = std::chrono::steady_clock;

// Per worker thread: what the log line of the request in progress needs.
thread_local Clock::time_point requestStart;
thread_local std::string routeTemplate;

void write(httplib::Response& response, const Reply& reply) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  if (!reply.contentType.empty()) {
    response.set_content(reply.rawBody, reply.contentType.c_str());
  } else {
    response.set_content(reply.body.dump(), "application/json");
  }
}

void writeError(httplib::Response& response, const ApiError& error) {
  response.status = error.status;
  if (error.retryAfterSeconds > 0) response.set_header("Retry-After", std::to_string(error.retryAfterSeconds));
  response.set_content(errorEnvelope(error).dump(), "application/json");
}

const char* codeForStatus(int status) {
  switch (status) {
    case 400: return "invalid_request";
    case 401: return "unauthorized";
    case 404: case 405: return "not_found";
    case 413: return "payload_too_large";
    case 429: return "rate_limited";
    default: return status >= 500 ? "server_error" : "invalid_request";
  }
}

}  // namespace

Router::Router(httplib::Server& server) : server_(server) {
  server_.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = Clock::now();
    routeTemplate = "(no route)";
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Refusals made by the HTTP layer itself (unknown route, body too large) get the envelope too.
  server_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    const char* message = response.status == 413   ? "The request body is too large."
                          : response.status == 404 ? "Not found."
                                                   : "The request could not be read.";
    writeError(response, ApiError{response.status, codeForStatus(response.status), message});
  });
  server_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
    std::fprintf(stderr, "%s %s %d %.1fms\n", request.method.c_str(), routeTemplate.c_str(), response.status, elapsed);
  });
}

void Router::add(const std::string& method, const std::string& templateText, const std::string& pattern,
                 Handler handler) {
  auto wrapped = [templateText, handler = std::move(handler)](const httplib::Request& request,
                                                              httplib::Response& response) {
    routeTemplate = templateText;
    try {
      write(response, handler(request));
    } catch (const ApiError& error) {
      writeError(response, error);
    } catch (const DatabaseError& error) {
      std::fprintf(stderr, "database failure on %s: %s\n", templateText.c_str(), error.what.c_str());
      writeError(response, ApiError{500, "server_error", "The service failed; try again."});
    } catch (const std::exception& error) {
      std::fprintf(stderr, "failure on %s: %s\n", templateText.c_str(), error.what());
      writeError(response, ApiError{500, "server_error", "The service failed; try again."});
    }
  };
  if (method == "GET") server_.Get(pattern, wrapped);
  else if (method == "POST") server_.Post(pattern, wrapped);
  else if (method == "PUT") server_.Put(pattern, wrapped);
  else if (method == "PATCH") server_.Patch(pattern, wrapped);
  else if (method == "DELETE") server_.Delete(pattern, wrapped);
}

int64_t pathId(const httplib::Request& request, size_t index) {
  if (index >= request.matches.size()) refuseNotFound();
  const std::string text = request.matches[index].str();
  if (text.empty() || text.size() > 10 || text[0] == '0') refuseNotFound();
  const int64_t value = std::stoll(text);
  if (value < 1 || value > 2147483647) refuseNotFound();
  return value;
}

}  // namespace kovani::server
