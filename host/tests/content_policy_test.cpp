/*
 * Tests the content security policy text for production and development builds. It also tests
 * insertPolicyMeta, which puts a policy into an HTML document as a meta tag. Expected strings are
 * compared whole, so any change in directive order or spacing breaks them.
 */
#include "policy/content_policy.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace kovani::policy;

TEST(ContentPolicy, ProductionBuild) {
  EXPECT_EQ(contentPolicy({"https://kovani.example", false}),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; media-src https:; font-src 'self'; "
            "connect-src 'self' https://kovani.example; object-src 'none'; frame-src 'none'; "
            "base-uri 'self'; form-action 'none'");
}

// The development build adds local origins to the script, style, font and connect sources and
// allows inline scripts; every other directive matches production.
TEST(ContentPolicy, DevelopmentBuildWidensOnlyScriptsStylesFontsAndConnections) {
  EXPECT_EQ(contentPolicy({"https://kovani.example", true}),
            "default-src 'self'; script-src 'self' 'unsafe-inline' http://localhost:1420; "
            "style-src 'self' 'unsafe-inline' http://localhost:1420; img-src 'self' data:; "
            "media-src https:; font-src 'self' http://localhost:1420; "
            "connect-src 'self' https://kovani.example ws://localhost:1421 http://localhost:1420 "
            "http://localhost:3022 http://localhost:3077; object-src 'none'; frame-src 'none'; "
            "base-uri 'self'; form-action 'none'");
}

// The tag goes right after the opening head tag, which is found case-insensitively and keeps its
// attributes. A document without a head element gives no value.
TEST(ContentPolicy, MetaGoesRightAfterTheHeadTag) {
  const QString policy = "default-src 'self'";
  const QByteArray meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'\">";
  struct Case {
    QByteArray html;
    std::optional<QByteArray> out;
  };
  const Case cases[] = {
      {"<html><head><title>K</title></head></html>",
       "<html><head>" + meta + "<title>K</title></head></html>"},
      {"<HTML><HEAD lang=\"en\"><script src=/a.js></script></HEAD>",
       "<HTML><HEAD lang=\"en\">" + meta + "<script src=/a.js></script></HEAD>"},
      // <header> in the body is not the document head.
      {"<html><body><header>x</header></body></html>", std::nullopt},
      {"<html><body>no head</body></html>", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(insertPolicyMeta(c.html, policy), c.out) << c.html.constData();
}

TEST(ContentPolicy, MetaEscapesTheAttribute) {
  // Double quotes, ampersand and less-than are escaped in the attribute; greater-than stays as it
  // is, as the expected text shows.
  const auto out = insertPolicyMeta("<head>", "connect-src \"x\"&<y>");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out,
            "<head><meta http-equiv=\"Content-Security-Policy\" content=\"connect-src "
            "&quot;x&quot;&amp;&lt;y>\">");
}
