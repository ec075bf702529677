/*
 * Serves an account's preferences over GET and PUT. Each handler first resolves the bearer user,
 * and PUT checks the JSON body before passing its fields to setPreferences, whose result becomes
 * the reply.
 */
#include "desk/accounts.h"
#include "desk/desk_routes.h"
#include "http/json_body.h"

namespace kovani::server {

namespace {

Reply getPreferences(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  return Reply{200, preferencesRecord(context.storage(), userId)};
}

Reply putPreferences(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  // Any key other than these two is refused, and paper must be one of the three listed names;
  // either key may be left out of the body.
  body.allowOnly({"paper", "askBeforeRun"});
  const auto paper = body.optionalOneOf("paper", {"light", "dark", "sepia"});
  const auto askBeforeRun = body.optionalBoolean("askBeforeRun");
  return Reply{200, setPreferences(context.storage(), userId, paper, askBeforeRun)};
}

}  // namespace

void addPreferencesRoutes(Router& router, ServiceContext& context) {
  router.add("GET", "/api/v1/desk/preferences/", routeWith(context, getPreferences));
  router.add("PUT", "/api/v1/desk/preferences/", routeWith(context, putPreferences));
}

}  // namespace kovani::server
