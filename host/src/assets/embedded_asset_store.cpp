#include "assets/asset_store.h"

namespace kovani::assets {

// Kept apart from AssetStore so that tests can build stores of their own without the
// generated table.
const AssetStore& AssetStore::embedded() {
  static const AssetStore store(kEmbeddedFiles, kEmbeddedFileCount);
  return store;
}

}  // namespace kovani::assets
