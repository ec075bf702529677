#pragma once

#include <QString>

namespace kovani::scope {

// True when `url` lies under the service origin: the origin followed by "/" and anything.
// The text must start with exactly `origin + "/"` (so "…:3022.evil.example", "…:30221" and
// user-info tricks fail), parse as a URL, and keep the origin's scheme, host and port.
bool isUnderServiceOrigin(const QString& url, const QString& origin);

// True when the opener may hand `url` to the writer's browser: it is under the service origin
// and its path starts with "/devices/", "/poems/" or "/api/v1/auth/native/". Paths with dot
// segments, or with encoded dots, slashes or backslashes, are refused, since a browser would
// resolve them to a path outside these folders.
bool isOpenableUrl(const QString& url, const QString& origin);

}  // namespace kovani::scope
