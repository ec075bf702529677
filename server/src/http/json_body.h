#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kovani::server {

// A strict JSON request body: an object whose members are read by name and checked; any
// member the route does not name, any wrong type and any value outside its limits refuses the
// request with 400 `invalid_request` naming the member as `field`.
class JsonBody {
 public:
  // Parses `text`; malformed JSON, nesting deeper than 100 levels, or a value that is not an
  // object is refused.
  static JsonBody parse(const std::string& text);

  // Refuses members other than `names`.
  const JsonBody& allowOnly(std::initializer_list<const char*> names) const;
  bool has(const char* name) const;

  std::string string(const char* name, size_t minLength, size_t maxLength) const;
  std::optional<std::string> optionalString(const char* name, size_t maxLength) const;
  std::string oneOf(const char* name, std::initializer_list<const char*> values) const;
  std::optional<std::string> optionalOneOf(const char* name,
                                           std::initializer_list<const char*> values) const;
  // 8 to 64 characters of A-Z, a-z, 0-9, "_" and "-".
  std::string operationId(const char* name) const;
  int64_t integer(const char* name, int64_t min, int64_t max) const;
  bool boolean(const char* name) const;
  std::optional<bool> optionalBoolean(const char* name) const;
  // A document ({"type":"doc","content":[…]} with at most 8000 blocks).
  nlohmann::json document(const char* name) const;
  std::optional<nlohmann::json> optionalDocument(const char* name) const;

  const nlohmann::json& raw() const { return value_; }

 private:
  explicit JsonBody(nlohmann::json value) : value_(std::move(value)) {}
  const nlohmann::json& member(const char* name) const;  // refuses a missing member
  nlohmann::json value_;
};

// An optional value as JSON: the value, or null.
template <typename Value>
nlohmann::json valueOrNull(const std::optional<Value>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Parses stored JSON of our own: no limits beyond a nesting guard a little deeper than a
// request's, so that whatever was stored from an accepted request reads back.
nlohmann::json parseStoredJson(const std::string& text);

}  // namespace kovani::server
