#pragma once

#include "bridge/command_registry.h"
#include "instance/single_instance.h"

namespace kovani::process {

// process.restart {}: starts a new copy of the program and ends this one. The single-instance
// socket is released first, so the new copy becomes the running one instead of handing over
// to this copy. Rejects "failed" when the new copy cannot be started (this one keeps running).
class ProcessService {
 public:
  explicit ProcessService(instance::SingleInstance& instance);
  void attach(bridge::CommandRegistry& registry);

 private:
  instance::SingleInstance& instance_;
};

}  // namespace kovani::process
