/*
 * Registers the two craft GET routes. Each calls context.authenticatedUser before it answers and
 * does not use the result. The library record is built once at registration and shared with its
 * handler.
 */
#include "craft/device_routes.h"

#include <memory>
#include <string>

#include "craft/device_library.h"
#include "http/api_error.h"

namespace kovani::server {

namespace {

const std::string kCraft = "/api/v1/desk/craft/";

}  // namespace

void addDeviceRoutes(Router& router, ServiceContext& context) {
  // Built once: the library does not change while the service runs.
  const auto library = std::make_shared<const nlohmann::json>(craft::deviceLibraryRecord());
  router.add("GET", kCraft, [&context, library](const RouteRequest& request) {
    context.authenticatedUser(request.http);
    return Reply{200, *library};
  });
  router.add("GET", kCraft + "{slug:token}/", [&context](const RouteRequest& request) {
    context.authenticatedUser(request.http);
    const auto page = craft::devicePageRecord(pathToken(request, "slug"));
    // devicePageRecord gives nullopt for a malformed slug as well as an unknown one, so both end
    // in the same 404.
    if (!page) refuseNotFound();
    return Reply{200, *page};
  });
}

}  // namespace kovani::server
