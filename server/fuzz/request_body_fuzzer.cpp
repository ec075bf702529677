// libFuzzer target: the request-body parser and validators must refuse anything malformed with
// an ApiError and never crash, hang or read out of bounds, whatever bytes arrive; every
// refusal must serialise (a field name may be any bytes a client sent); the kept form of a
// document must have its text form; and what is stored from an accepted body must read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "http/api_error.h"
#include "http/json_body.h"
#include "text/document_text.h"

using namespace kovani::server;

namespace {

// A refusal's envelope is sent as JSON: it must serialise whatever the client sent.
void checkServes(const ApiError& error) {
  try {
    errorEnvelope(error).dump();
  } catch (const nlohmann::json::exception&) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const JsonBody body = JsonBody::parse(text);
    // The validators of the draft, book and sign-in bodies, each on its own member.
    const auto attempt = [](auto&& read) {
      try {
        read();
      } catch (const ApiError& error) {
        if (error.status != 400 && error.status != 413)
          __builtin_trap();  // validators only refuse as bad requests
        checkServes(error);
      }
    };
    attempt([&] { body.allowOnly({"opId", "baseRev", "contentJson", "title"}); });
    attempt([&] { body.operationId("opId"); });
    attempt([&] { body.integer("baseRev", 0, 2147483647); });
    attempt([&] { body.oneOf("kind", {"poem", "story"}); });
    attempt([&] { body.optionalString("title", 200); });
    attempt([&] { body.boolean("archived"); });
    attempt([&] {
      const nlohmann::json document = body.document("contentJson");
      const std::string plain = textForm(document);
      if (utf16Length(plain) > plain.size()) __builtin_trap();  // never more units than bytes
      normalisedTitle(plain.substr(0, 1000));
      // The kept form drops only what the text form does not read.
      const nlohmann::json kept = contractDocument(document);
      if (!isDocument(kept) || textForm(kept) != plain) __builtin_trap();
      // A recorded answer wraps the kept document; it must read back to replay.
      const std::string answer = nlohmann::json{{"document", {{"contentJson", kept}}}}.dump();
      if (parseStoredJson(answer).dump() != answer) __builtin_trap();
    });
  } catch (const ApiError& error) {
    if (error.code != "invalid_request") __builtin_trap();
    checkServes(error);
  }
  // Any bytes may come as a name: an unknown member or a query name is shown in the refusal.
  try {
    refuseField(text, "Unknown member.");
  } catch (const ApiError& error) {
    checkServes(error);
    if (error.extra["field"].get<std::string>().size() > 40) __builtin_trap();
  }
  return 0;
}
