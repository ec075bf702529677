#pragma once

#include "http/router.h"
#include "service_context.h"

namespace kovani::server {

// Desk API: the account, preferences, drafts with revisions and conflicts, versions, and the
// verse form chosen for a piece.
// Every route needs a bearer token and sees only its own account's data.
void addDeskRoutes(Router& router, ServiceContext& context);

}  // namespace kovani::server
