#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace kovani::assets {

// Maps a request path to the embedded file that answers it. The path loses its leading "/"
// (empty means "index.html"); then the path, the path + ".html", the path + "/index.html"
// are tried in turn, and finally "index.html", so the interface's own routes load the
// interface. `exists` tells whether a file is embedded. Answers nullopt only when even
// "index.html" is missing.
std::optional<QString> resolveAssetPath(const QString& requestPath,
                                        const std::function<bool(const QString&)>& exists);

// The Content-Type of a file by its extension ("text/html; charset=utf-8", "font/woff2", …);
// "application/octet-stream" when the extension is unknown.
QString contentTypeFor(const QString& path);

// True for files served as HTML (these carry the content policy).
bool isHtmlPath(const QString& path);

}  // namespace kovani::assets
