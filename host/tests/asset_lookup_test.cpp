/*
 * Tests the asset lookup and the embedded asset store. resolveAssetPath is driven by an existence
 * predicate over a fixed set of files, and contentTypeFor by file names alone. AssetStore is fed
 * Brotli-compressed entries built at run time by a helper, including a truncated entry and one
 * with a wrong declared size.
 */
#include "assets/asset_lookup.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <QSet>
#include <vector>

#include "assets/asset_store.h"
#include "qstring_printer.h"

using namespace kovani::assets;

// Lookup order: the exact path, then the path plus .html, then the folder's index.html, and last
// the start page index.html.
TEST(AssetLookup, TriesPathThenHtmlThenFolderIndexThenStartPage) {
  const QSet<QString> files = {"index.html", "assets/app.js", "about.html", "guide/index.html",
                               "fonts/GeistMono-Variable-Latin.woff2"};
  const auto exists = [&](const QString& path) { return files.contains(path); };
  struct Case {
    const char* request;
    const char* served;
  };
  // Unknown routes, and even a missing script, fall back to the start page rather than failing, as
  // "/assets/missing.js" shows.
  const Case cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html", "index.html"},
      {"/assets/app.js", "assets/app.js"},
      {"/about", "about.html"},
      {"/guide", "guide/index.html"},
      {"/guide/", "guide/index.html"},
      {"/desk/42", "index.html"},
      {"/trash", "index.html"},
      {"/assets/missing.js", "index.html"},
      {"/fonts/GeistMono-Variable-Latin.woff2", "fonts/GeistMono-Variable-Latin.woff2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveAssetPath(c.request, exists), std::optional<QString>(c.served)) << c.request;
  }
  // When no file exists, not even index.html, the lookup yields no path.
  EXPECT_EQ(resolveAssetPath("/desk/42", [](const QString&) { return false; }), std::nullopt);
}

TEST(AssetLookup, ContentTypesByExtension) {
  // Extensions match case-insensitively (.CSS). Only a dot in the last path segment counts, so
  // folder.v2/README gets the generic binary type, and so does .hidden, which starts with its only
  // dot.
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/index-AB12.js", "text/javascript; charset=utf-8"},
      {"assets/index.CSS", "text/css; charset=utf-8"},
      {"fonts/HankenGrotesk-Variable-Latin.woff2", "font/woff2"},
      {"fonts/LICENSES/OFL.txt", "text/plain; charset=utf-8"},
      {"icon.svg", "image/svg+xml"},
      {"data.json", "application/json"},
      {"LICENSE", "application/octet-stream"},
      {"folder.v2/README", "application/octet-stream"},
      {".hidden", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(contentTypeFor(path), QString(type)) << path;
  EXPECT_TRUE(isHtmlPath("guide/index.html"));
  EXPECT_FALSE(isHtmlPath("assets/app.js"));
}

namespace {
std::vector<unsigned char> brotli(const QByteArray& input) {
  // Sized to the encoder's worst case plus a margin; BrotliEncoderCompress writes the real length
  // back into size, which then trims the vector.
  size_t size = BrotliEncoderMaxCompressedSize(input.size()) + 16;
  std::vector<unsigned char> out(size);
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        input.size(), reinterpret_cast<const uint8_t*>(input.data()), &size,
                        out.data());
  out.resize(size);
  return out;
}
}  // namespace

TEST(AssetStore, DecompressesAndRefusesDamagedData) {
  const QByteArray page =
      "<!doctype html><html><head></head><body><div id=\"root\"></div></body></html>";
  const auto packed = brotli(page);
  std::vector<unsigned char> damaged = packed;
  // Halving the compressed bytes leaves a stream that cannot be decoded completely.
  damaged.resize(damaged.size() / 2);
  // Fields are path, compressed bytes, compressed length and expected decompressed length;
  // wrong-size.js has valid data but declares one byte too many.
  const EmbeddedFile files[] = {
      {"index.html", packed.data(), packed.size(), static_cast<std::size_t>(page.size())},
      {"broken.js", damaged.data(), damaged.size(), static_cast<std::size_t>(page.size())},
      {"wrong-size.js", packed.data(), packed.size(), static_cast<std::size_t>(page.size()) + 1},
  };
  // The count 3 tells the store how many entries the array holds.
  const AssetStore store(files, 3);
  EXPECT_TRUE(store.contains("index.html"));
  EXPECT_FALSE(store.contains("missing.html"));
  // A read decompresses the entry and must match the declared length. A truncated entry, a wrong
  // length and a missing name all give no value.
  EXPECT_EQ(store.read("index.html"), std::optional<QByteArray>(page));
  EXPECT_EQ(store.read("broken.js"), std::nullopt);
  EXPECT_EQ(store.read("wrong-size.js"), std::nullopt);
  EXPECT_EQ(store.read("missing.html"), std::nullopt);
}
