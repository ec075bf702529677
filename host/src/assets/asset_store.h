#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

#include "assets/embedded_file.h"

namespace kovani::assets {

// Read-only view of the interface files compiled into the executable.
class AssetStore {
 public:
  // Indexes `count` files of `files`; the table must outlive the store.
  AssetStore(const EmbeddedFile* files, std::size_t count);

  // The store over the table written at build time.
  static const AssetStore& embedded();

  bool contains(const QString& path) const;

  // The decompressed bytes of `path`, or nullopt when the file is missing or its embedded
  // data is damaged (the brotli stream does not decode to the recorded size).
  std::optional<QByteArray> read(const QString& path) const;

 private:
  QHash<QString, const EmbeddedFile*> byPath_;
};

}  // namespace kovani::assets
