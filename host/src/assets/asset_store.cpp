/*
 * Indexes an embedded file table by path and decompresses one entry on each read; nothing is
 * cached, so every read decodes again. When two entries share a path, the later one replaces the
 * earlier in the index.
 */
#include "assets/asset_store.h"

#include <brotli/decode.h>

namespace kovani::assets {

AssetStore::AssetStore(const EmbeddedFile* files, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    byPath_.insert(QString::fromUtf8(files[i].path), &files[i]);
}

bool AssetStore::contains(const QString& path) const { return byPath_.contains(path); }

std::optional<QByteArray> AssetStore::read(const QString& path) const {
  const EmbeddedFile* file = byPath_.value(path, nullptr);
  if (file == nullptr) return std::nullopt;
  // The buffer can stay uninitialised because only a decode that writes exactly file->size bytes
  // is returned.
  QByteArray out(static_cast<qsizetype>(file->size), Qt::Uninitialized);
  size_t decodedSize = file->size;
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      file->compressedSize, file->compressed, &decodedSize, reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != file->size) return std::nullopt;
  return out;
}

}  // namespace kovani::assets
