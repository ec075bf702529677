#include "http/router.h"

#include <gtest/gtest.h>

#include <regex>

namespace kovani::server {
namespace {

struct PathCase {
  const char* routeTemplate;
  const char* path;
  bool matches;
  std::vector<std::string> parameters;
};

// A template's pattern takes the whole path, each parameter as an identifier of 1 to 12
// digits, and every other character literally.
TEST(RoutePattern, MatchesThePathsItsTemplateDescribes) {
  const PathCase cases[] = {
      {"/api/v1/desk/drafts/", "/api/v1/desk/drafts/", true, {}},
      {"/api/v1/desk/drafts/", "/api/v1/desk/drafts", false, {}},
      {"/api/v1/desk/drafts/", "/api/v1/desk/drafts/x", false, {}},
      {"/api/v1/desk/drafts/", "/prefix/api/v1/desk/drafts/", false, {}},
      {"/api/v1/desk/drafts/{id}/", "/api/v1/desk/drafts/42/", true, {"42"}},
      {"/api/v1/desk/drafts/{id}/", "/api/v1/desk/drafts/123456789012/", true, {"123456789012"}},
      {"/api/v1/desk/drafts/{id}/", "/api/v1/desk/drafts/1234567890123/", false, {}},
      {"/api/v1/desk/drafts/{id}/", "/api/v1/desk/drafts//", false, {}},
      {"/api/v1/desk/drafts/{id}/", "/api/v1/desk/drafts/4a/", false, {}},
      {"/api/v1/desk/drafts/{id}/", "/api/v1/desk/drafts/4/5/", false, {}},
      {"/api/v1/desk/drafts/{id}/versions/{versionId}/restore/",
       "/api/v1/desk/drafts/7/versions/19/restore/",
       true,
       {"7", "19"}},
      // A dot in a template is a dot, not any character.
      {"/a.b/", "/a.b/", true, {}},
      {"/a.b/", "/axb/", false, {}},
      {"/a+b/", "/a+b/", true, {}},
      {"/a+b/", "/aab/", false, {}},
  };
  for (const PathCase& test : cases) {
    SCOPED_TRACE(std::string(test.routeTemplate) + " " + test.path);
    std::smatch match;
    const std::string path = test.path;
    EXPECT_EQ(std::regex_match(path, match, std::regex(routePattern(test.routeTemplate))),
              test.matches);
    if (test.matches) {
      ASSERT_EQ(match.size(), test.parameters.size() + 1);
      for (size_t i = 0; i < test.parameters.size(); ++i)
        EXPECT_EQ(match[i + 1].str(), test.parameters[i]);
    }
  }
}

TEST(RoutePattern, RefusesATemplateWithAnOpenParameter) {
  EXPECT_THROW(routePattern("/api/v1/desk/drafts/{id/"), std::invalid_argument);
}

}  // namespace
}  // namespace kovani::server
