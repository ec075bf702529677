/*
 * Resolves page requests against the embedded files and names their media types. resolveAssetPath
 * picks the file that answers a request path, using an existence test the caller supplies.
 * contentTypeFor maps a file's extension through a fixed table that is built once on first use,
 * and isHtmlPath is built on contentTypeFor.
 */
#include "assets/asset_lookup.h"

#include <QHash>

namespace kovani::assets {

std::optional<QString> resolveAssetPath(const QString& requestPath,
                                        const std::function<bool(const QString&)>& exists) {
  QString path = requestPath;
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  if (path.isEmpty()) path = QStringLiteral("index.html");

  // Trailing slashes are stripped only for the derived candidates, so "docs/" tries "docs/",
  // "docs.html", "docs/index.html", then "index.html"; the first that exists wins.
  QString trimmed = path;
  while (trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
  const QString candidates[] = {path, trimmed + QStringLiteral(".html"),
                                trimmed + QStringLiteral("/index.html"),
                                QStringLiteral("index.html")};
  for (const QString& candidate : candidates) {
    if (!candidate.isEmpty() && exists(candidate)) return candidate;
  }
  return std::nullopt;
}

QString contentTypeFor(const QString& path) {
  static const QHash<QString, QString> byExtension = {
      {QStringLiteral("html"), QStringLiteral("text/html; charset=utf-8")},
      {QStringLiteral("htm"), QStringLiteral("text/html; charset=utf-8")},
      {QStringLiteral("js"), QStringLiteral("text/javascript; charset=utf-8")},
      {QStringLiteral("mjs"), QStringLiteral("text/javascript; charset=utf-8")},
      {QStringLiteral("css"), QStringLiteral("text/css; charset=utf-8")},
      {QStringLiteral("json"), QStringLiteral("application/json")},
      {QStringLiteral("map"), QStringLiteral("application/json")},
      {QStringLiteral("txt"), QStringLiteral("text/plain; charset=utf-8")},
      {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
      {QStringLiteral("png"), QStringLiteral("image/png")},
      {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
      {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
      {QStringLiteral("gif"), QStringLiteral("image/gif")},
      {QStringLiteral("webp"), QStringLiteral("image/webp")},
      {QStringLiteral("ico"), QStringLiteral("image/x-icon")},
      {QStringLiteral("woff2"), QStringLiteral("font/woff2")},
      {QStringLiteral("woff"), QStringLiteral("font/woff")},
      {QStringLiteral("ttf"), QStringLiteral("font/ttf")},
      {QStringLiteral("otf"), QStringLiteral("font/otf")},
      {QStringLiteral("wasm"), QStringLiteral("application/wasm")},
      {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
      {QStringLiteral("opus"), QStringLiteral("audio/ogg")},
  };
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // The dot must come after the last slash and not first in the name, so "dir.v2/readme",
  // ".htaccess" and "a/.x" get the fallback, while "a/app.JS" is lowercased to "js".
  if (dot <= slash + 1) return QStringLiteral("application/octet-stream");
  return byExtension.value(path.mid(dot + 1).toLower(), QStringLiteral("application/octet-stream"));
}

bool isHtmlPath(const QString& path) {
  // Both "html" and "htm" map to a text/html type, so either extension counts.
  return contentTypeFor(path).startsWith(QStringLiteral("text/html"));
}

}  // namespace kovani::assets
