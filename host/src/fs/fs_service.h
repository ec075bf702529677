#pragma once

#include "bridge/command_registry.h"
#include "fs/picked_paths.h"

namespace kovani::fs {

// fs.writeFile {path, data: base64}: writes the bytes to a path picked in a save dialog during
// this run, replacing the file whole. Rejects "out_of_scope" for any other path and "io" when
// the file cannot be written; a malformed `data` rejects with an argument text.
class FsService {
 public:
  explicit FsService(const PickedPaths& picked);
  void attach(bridge::CommandRegistry& registry);

 private:
  const PickedPaths& picked_;
};

}  // namespace kovani::fs
