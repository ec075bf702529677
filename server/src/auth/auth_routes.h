#pragma once

#include "http/router.h"
#include "service_context.h"

namespace kovani::server {

// Sign-in: email and password, sign-out, and the browser hand-off with a proof key
// (start, the service's own sign-in page, the mailed link's landing, exchange).
void addAuthRoutes(Router& router, ServiceContext& context);

}  // namespace kovani::server
