// libFuzzer target: the request-body parser and validators must refuse anything malformed with
// an ApiError and never crash, hang or read out of bounds, whatever bytes arrive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "http/api_error.h"
#include "http/json_body.h"
#include "text/document_text.h"

using namespace kovani::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const JsonBody body = JsonBody::parse(text);
    // The validators of the draft, book and sign-in bodies, each on its own member.
    const auto attempt = [](auto&& read) {
      try {
        read();
      } catch (const ApiError& error) {
        if (error.status != 400 && error.status != 413) __builtin_trap();  // validators only refuse as bad requests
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
    });
  } catch (const ApiError& error) {
    if (error.code != "invalid_request") __builtin_trap();
  }
  return 0;
}
