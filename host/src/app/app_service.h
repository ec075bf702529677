#pragma once

#include "bridge/command_registry.h"

namespace kovani::app {

// app.info {} → {name, version, identifier}: the compiled-in product name, version and
// application identifier.
void attachAppService(bridge::CommandRegistry& registry);

}  // namespace kovani::app
