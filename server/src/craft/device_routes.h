#pragma once

#include "http/router.h"
#include "service_context.h"

namespace kovani::server {

// The device library of the craft panel, read with a bearer token like every desk route:
//   GET /api/v1/desk/craft/          the collections and their devices (craft::deviceLibraryRecord)
//   GET /api/v1/desk/craft/{slug}/   one device's page (craft::devicePageRecord)
// A slug that names no device, or is no craft slug at all, is answered 404 `not_found`.
void addDeviceRoutes(Router& router, ServiceContext& context);

}  // namespace kovani::server
