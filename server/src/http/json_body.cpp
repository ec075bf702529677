/*
 * Parses and checks JSON request bodies and the service's own stored JSON, and builds the error
 * envelope. Both parsers share parseGuarded, which aborts on nesting deeper than a limit. A
 * request body must then be an object, and each typed reader looks up its member, checks its type
 * and limits, and refuses with invalid_request naming the member. The optional readers return
 * empty when the member is absent and otherwise apply the same checks, so a member present as null
 * is refused as the wrong type.
 */
#include "http/json_body.h"

#include <regex>

#include "http/api_error.h"
#include "text/document_text.h"

namespace kovani::server {

using nlohmann::json;

namespace {

// Request bodies nesting deeper than this are refused before any member is read.
constexpr int kMaxNesting = 100;
// What the service stores is a request's value wrapped in a few levels of its own (a recorded
// answer holds {"document":{"contentJson":…}}), so stored JSON may nest a little deeper than
// a request; it must always read back, or a recorded answer could never be replayed.
constexpr int kMaxStoredNesting = kMaxNesting + 16;

// Thrown from the parser callback so that parse() can tell excessive nesting apart from malformed
// JSON.
struct TooDeep {};

json parseGuarded(const std::string& text, int maxNesting) {
  // The guard keeps hostile nesting from exhausting the stack while parsing or destroying.
  json::parser_callback_t guard = [maxNesting](int depth, json::parse_event_t, json&) {
    // Throwing ends the parse at the first event past the limit, before the deeper values are
    // built.
    if (depth > maxNesting) throw TooDeep{};
    // Returning true keeps every value; the callback only guards depth.
    return true;
  };
  return json::parse(text, guard);
}

}  // namespace

json errorEnvelope(const ApiError& error) {
  // Extra members such as field or cap sit beside code and message. A non-object extra is dropped,
  // and extra keys named code or message are overwritten.
  json body = error.extra.is_object() ? error.extra : json::object();
  body["code"] = error.code;
  body["message"] = error.message;
  return {{"error", body}};
}

JsonBody JsonBody::parse(const std::string& text) {
  json value;
  try {
    value = parseGuarded(text, kMaxNesting);
  } catch (const TooDeep&) {
    // TooDeep is not a json::exception, so it needs its own handler to become this 400.
    refuse(400, "invalid_request", "The request body nests too deeply.");
  } catch (const json::exception&) {
    refuse(400, "invalid_request", "The request body is not valid JSON.");
  }
  if (!value.is_object()) refuse(400, "invalid_request", "The request body must be a JSON object.");
  return JsonBody(std::move(value));
}

// Unlike parse, this accepts any top-level value and lets TooDeep or a json::exception reach the
// caller.
json parseStoredJson(const std::string& text) { return parseGuarded(text, kMaxStoredNesting); }

const JsonBody& JsonBody::allowOnly(std::initializer_list<const char*> names) const {
  for (const auto& [key, value] : value_.items()) {
    bool known = false;
    // Each key is matched against every allowed name, so allowOnly({}) refuses any member at all.
    // The first unknown key met is the one reported.
    for (const char* name : names) known = known || key == name;
    if (!known) refuseField(key, "Unknown member.");
  }
  return *this;
}

bool JsonBody::has(const char* name) const { return value_.contains(name); }

const json& JsonBody::member(const char* name) const {
  const auto found = value_.find(name);
  if (found == value_.end()) refuseField(name, "Required.");
  // refuseField never returns, so found is dereferenced only when the member exists.
  return *found;
}

std::string JsonBody::string(const char* name, size_t minLength, size_t maxLength) const {
  const json& value = member(name);
  if (!value.is_string()) refuseField(name, "Expected a string.");
  const std::string& text = value.get_ref<const std::string&>();
  // Limits are measured with utf16Length rather than in bytes.
  const size_t length = utf16Length(text);
  if (length < minLength || length > maxLength) refuseField(name, "Length out of range.");
  return text;
}

std::optional<std::string> JsonBody::optionalString(const char* name, size_t maxLength) const {
  if (!has(name)) return std::nullopt;
  return string(name, 0, maxLength);
}

std::string JsonBody::oneOf(const char* name, std::initializer_list<const char*> values) const {
  const json& value = member(name);
  if (value.is_string()) {
    for (const char* allowed : values) {
      // Only an equal JSON string matches, and the allowed name is returned rather than the
      // client's copy.
      if (value == allowed) return allowed;
    }
  }
  // Reached for a non-string or an unlisted value; refuseField throws, so the function never falls
  // off its end.
  refuseField(name, "Not an allowed value.");
}

std::optional<std::string> JsonBody::optionalOneOf(
    const char* name, std::initializer_list<const char*> values) const {
  if (!has(name)) return std::nullopt;
  return oneOf(name, values);
}

std::string JsonBody::operationId(const char* name) const {
  // The regex is built once, on first use, and shared by every later call.
  static const std::regex pattern("^[A-Za-z0-9_-]{8,64}$");
  const json& value = member(name);
  if (!value.is_string() || !std::regex_match(value.get_ref<const std::string&>(), pattern)) {
    refuseField(name, "Expected 8 to 64 characters of A-Z, a-z, 0-9, _ and -.");
  }
  return value.get<std::string>();
}

int64_t JsonBody::integer(const char* name, int64_t min, int64_t max) const {
  const json& value = member(name);
  if (!value.is_number_integer()) refuseField(name, "Expected an integer.");
  // Unsigned values beyond int64 cannot be in any range we accept.
  if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(max))
    refuseField(name, "Out of range.");
  // After the unsigned check, any unsigned value is at most max, so reading it as int64_t keeps
  // it. For example, 2^63 with a max of 1000 is refused before this line.
  const auto number = value.get<int64_t>();
  if (number < min || number > max) refuseField(name, "Out of range.");
  return number;
}

bool JsonBody::boolean(const char* name) const {
  const json& value = member(name);
  if (!value.is_boolean()) refuseField(name, "Expected true or false.");
  return value.get<bool>();
}

std::optional<bool> JsonBody::optionalBoolean(const char* name) const {
  if (!has(name)) return std::nullopt;
  return boolean(name);
}

json JsonBody::document(const char* name) const {
  const json& value = member(name);
  // isDocument decides the shape; the value is returned by value, as a copy the caller keeps.
  if (!isDocument(value)) refuseField(name, "Expected a document.");
  return value;
}

std::optional<json> JsonBody::optionalDocument(const char* name) const {
  if (!has(name)) return std::nullopt;
  return document(name);
}

}  // namespace kovani::server
