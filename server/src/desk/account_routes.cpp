/*
 * Serves GET /api/v1/desk/account/, which answers the authenticated caller's account record as
 * accountRecord builds it from storage.
 */
#include "desk/accounts.h"
#include "desk/desk_routes.h"

namespace kovani::server {

namespace {

Reply getAccount(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  return Reply{200, accountRecord(context.storage(), userId)};
}

}  // namespace

void addAccountRoutes(Router& router, ServiceContext& context) {
  router.add("GET", "/api/v1/desk/account/", routeWith(context, getAccount));
}

}  // namespace kovani::server
