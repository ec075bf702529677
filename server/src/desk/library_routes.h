#pragma once

#include "http/router.h"
#include "service_context.h"

namespace kovani::server {

// Books (the service calls them projects), moving pieces between books, Trash, deleting
// forever, and the inbox. Every route needs a bearer token and sees only its own account.
void addLibraryRoutes(Router& router, ServiceContext& context);

}  // namespace kovani::server
