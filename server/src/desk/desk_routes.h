#pragma once

#include "http/router.h"
#include "service_context.h"

namespace kovani::server {

// The Desk API, one group of routes per file. Every route needs a bearer token and sees only
// its own account's data. A route parses its request, makes one call to the desk's operations
// and turns the outcome into its answer.

// The account record: plan, credits, caps and what the service offers.
void addAccountRoutes(Router& router, ServiceContext& context);
// The paper and whether tools ask before they run.
void addPreferencesRoutes(Router& router, ServiceContext& context);
// Drafts: list, create, read, save with revisions and conflicts, resolve, set aside, verse form.
void addDraftRoutes(Router& router, ServiceContext& context);
// The kept versions of a draft: list, read, pin, restore.
void addVersionRoutes(Router& router, ServiceContext& context);
// Books (the service calls them projects), their pieces and order, and filing a piece in one.
void addBookRoutes(Router& router, ServiceContext& context);
// Trash: pieces and books going there and back, and deleting forever.
void addTrashRoutes(Router& router, ServiceContext& context);
// The inbox of notifications and marking them read.
void addInboxRoutes(Router& router, ServiceContext& context);

// A handler that runs `route` with the service's context.
inline Router::Handler routeWith(ServiceContext& context,
                                 Reply (*route)(ServiceContext&, const RouteRequest&)) {
  return [&context, route](const RouteRequest& request) { return route(context, request); };
}

}  // namespace kovani::server
