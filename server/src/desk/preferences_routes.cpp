#include "desk/accounts.h"
#include "desk/desk_routes.h"
#include "http/json_body.h"

namespace kovani::server {

namespace {

Reply readPreferences(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  return Reply{200, preferencesRecord(context.storage(), userId)};
}

Reply setPreferences(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  body.allowOnly({"paper", "askBeforeRun"});
  const auto paper = body.optionalOneOf("paper", {"light", "dark", "sepia"});
  const auto askBeforeRun = body.optionalBoolean("askBeforeRun");
  Storage& storage = context.storage();
  storage.transaction([&] {
    if (paper) storage.accounts().setPaper(userId, *paper, isoNow());
    if (askBeforeRun) storage.accounts().setAskBeforeRun(userId, *askBeforeRun);
  });
  return Reply{200, preferencesRecord(storage, userId)};
}

}  // namespace

void addPreferencesRoutes(Router& router, ServiceContext& context) {
  router.add("GET", "/api/v1/desk/preferences/", routeWith(context, readPreferences));
  router.add("PUT", "/api/v1/desk/preferences/", routeWith(context, setPreferences));
}

}  // namespace kovani::server
