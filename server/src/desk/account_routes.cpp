#include "desk/accounts.h"
#include "desk/desk_routes.h"

namespace kovani::server {

namespace {

Reply readAccount(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  return Reply{200, accountRecord(context.storage(), userId)};
}

}  // namespace

void addAccountRoutes(Router& router, ServiceContext& context) {
  router.add("GET", "/api/v1/desk/account/", routeWith(context, readAccount));
}

}  // namespace kovani::server
