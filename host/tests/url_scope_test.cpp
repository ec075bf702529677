#include "scope/url_scope.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace kovani::scope;

namespace {
const QString kOrigin = "http://localhost:3022";
}

TEST(UrlScope, HttpClientReachesOnlyTheServiceOrigin) {
  const std::pair<const char*, bool> cases[] = {
      {"http://localhost:3022/api/v1/desk/drafts/", true},
      {"http://localhost:3022/", true},
      {"http://localhost:3022/api/chat/stream/?q=a%2Fb", true},
      {"http://localhost:3022", false},                    // the pattern is origin + "/*"
      {"http://localhost:30221/api/", false},              // another port
      {"http://localhost:3022.evil.example/api/", false},  // another host
      {"http://localhost:3022@evil.example/api/", false},  // user info trick
      {"http://user:pw@localhost:3022/api/", false},       // credentials
      {"https://localhost:3022/api/", false},              // another scheme
      {"http://127.0.0.1:3022/api/", false},               // same machine, other origin text
      {"http://LOCALHOST:3022/api/", false},
      {"http://evil.example/http://localhost:3022/", false},
      {"http://localhost:3022/\\evil.example/", false},
      {"http://localhost:3022/a\tb", false},
      {"ftp://localhost:3022/", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases)
    EXPECT_EQ(isUnderServiceOrigin(url, kOrigin), allowed) << url;
  EXPECT_FALSE(isUnderServiceOrigin("http://localhost:3022/x", ""));
}

TEST(UrlScope, OpenerReachesOnlyThreeFolders) {
  const std::pair<const char*, bool> cases[] = {
      {"http://localhost:3022/devices/north-wind", true},
      {"http://localhost:3022/poems/rain?from=desk#top", true},
      {"http://localhost:3022/api/v1/auth/native/authorize?state=a%2Fb", true},
      {"http://localhost:3022/", false},  // the service's root page
      {"http://localhost:3022", false},
      {"http://localhost:3022/devices", false},
      {"http://localhost:3022/devicesX/a", false},
      {"http://localhost:3022/api/v1/auth/other/", false},
      {"http://localhost:3022/account/", false},
      {"http://localhost:3022/devices/../account", false},
      {"http://localhost:3022/poems/./x", false},
      {"http://localhost:3022/poems/%2e%2e/account", false},
      {"http://localhost:3022/poems/..%2Faccount", false},
      {"http://localhost:3022/poems/a%5c..%5caccount", false},
      {"https://evil.example/devices/x", false},
      {"mailto:writer@example.com", false},
      {"tel:+15550100", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(isOpenableUrl(url, kOrigin), allowed) << url;
}
