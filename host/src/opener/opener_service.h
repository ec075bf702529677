#pragma once

#include <QString>

#include "bridge/command_registry.h"

namespace kovani::opener {

// opener.open {url}: opens a page of the service in the writer's browser. Only the service
// origin's "/devices/…", "/poems/…" and "/api/v1/auth/native/…" pass; anything else rejects
// with "out_of_scope" and opens nothing. "failed" when the system could not open it.
class OpenerService {
 public:
  explicit OpenerService(QString serviceOrigin);
  void attach(bridge::CommandRegistry& registry);

 private:
  QString serviceOrigin_;
};

}  // namespace kovani::opener
