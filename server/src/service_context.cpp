/*
 * Holds what the routes share and provides the request helpers. storage() lazily opens one SQLite
 * connection per thread and database path. authenticatedUser reads a bearer token, hashes it and
 * looks the hash up among sessions. isoNow and epochSeconds give the current time as text or as
 * whole seconds.
 */
#include "service_context.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <unordered_map>

#include "auth/crypto.h"
#include "http/api_error.h"
#include "store/sqlite/sqlite_storage.h"

namespace kovani::server {

ServiceContext::ServiceContext(std::string databasePath, std::string publicOrigin,
                               std::string outboxPath)
    : databasePath_(std::move(databasePath)),
      origin_(std::move(publicOrigin)),
      outboxPath_(std::move(outboxPath)) {}

Storage& ServiceContext::storage() {
  // Keyed by path so that several contexts (tests) never share a connection.
  thread_local std::unordered_map<std::string, std::unique_ptr<Storage>> connections;
  auto& connection = connections[databasePath_];
  if (!connection) connection = std::make_unique<SqliteStorage>(databasePath_);
  return *connection;
}

std::string bearerToken(const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  // The prefix must match exactly, case included, and be followed by at least one character, so
  // "Bearer " on its own yields an empty token.
  if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return {};
  return header.substr(prefix.size());
}

int64_t ServiceContext::authenticatedUser(const httplib::Request& request) {
  const std::string token = bearerToken(request);
  // Tokens longer than 256 characters are refused before any hashing or lookup.
  if (token.empty() || token.size() > 256) refuse(401, "unauthorized", "Sign in again.");
  // Only the SHA-256 hex of the token is looked up, matching sessions stored by token hash.
  const auto userId = storage().sessions().userOf(sha256Hex(token));
  if (!userId) refuse(401, "unauthorized", "Sign in again.");
  return *userId;
}

std::string isoNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder of the total milliseconds: 1,234 ms past the epoch gives 234.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  // The stamp is 24 characters, well within the 32-byte buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis));
  return text;
}

int64_t epochSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace kovani::server
