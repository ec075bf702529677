#pragma once

#include <cstddef>

namespace kovani::assets {

// One interface file compiled into the executable, brotli-compressed.
struct EmbeddedFile {
  const char* path;  // relative to the interface root, "/"-separated, no leading "/"
  const unsigned char* compressed;
  std::size_t compressedSize;
  std::size_t size;  // size after decompression
};

// The table written by the asset embedder at build time.
extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace kovani::assets
