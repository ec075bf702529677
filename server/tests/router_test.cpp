#include "http/router.h"

#include <gtest/gtest.h>

#include <regex>

#include "http/api_error.h"

namespace kovani::server {
namespace {

struct PathCase {
  const char* routeTemplate;
  std::string path;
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
      // A token parameter takes 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-".
      {"/d/{id}/runs/{shortId:token}/", "/d/7/runs/Ab_9-x/", true, {"7", "Ab_9-x"}},
      {"/d/{id}/runs/{shortId:token}/",
       "/d/7/runs/" + std::string(64, 'a') + "/",
       true,
       {"7", std::string(64, 'a')}},
      {"/d/{id}/runs/{shortId:token}/", "/d/7/runs/" + std::string(65, 'a') + "/", false, {}},
      {"/d/{id}/runs/{shortId:token}/", "/d/7/runs//", false, {}},
      {"/d/{id}/runs/{shortId:token}/", "/d/7/runs/a.b/", false, {}},
      {"/d/{id}/runs/{shortId:token}/", "/d/7/runs/a/b/", false, {}},
      {"/d/{id}/runs/{shortId:token}/", "/d/x/runs/abc/", false, {}},
  };
  for (const PathCase& test : cases) {
    SCOPED_TRACE(std::string(test.routeTemplate) + " " + test.path);
    std::smatch match;
    const std::string& path = test.path;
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
  EXPECT_THROW(routeParameterNames("/api/v1/desk/drafts/{id/"), std::invalid_argument);
}

TEST(RouteParameterNames, AreTheTemplatesNamesInOrder) {
  EXPECT_EQ(routeParameterNames("/api/v1/desk/drafts/"), std::vector<std::string>{});
  EXPECT_EQ(routeParameterNames("/api/v1/desk/drafts/{id}/"), std::vector<std::string>{"id"});
  EXPECT_EQ(routeParameterNames("/api/v1/desk/drafts/{id}/versions/{versionId}/restore/"),
            (std::vector<std::string>{"id", "versionId"}));
  EXPECT_EQ(routeParameterNames("/api/v1/desk/drafts/{id}/runs/{shortId:token}/"),
            (std::vector<std::string>{"id", "shortId"}));
}

// A token parameter reads as written; an identifier parameter may not be read as one.
TEST(PathToken, ReadsATokenParameterAsWritten) {
  const std::string routeTemplate = "/api/v1/desk/drafts/{id}/runs/{shortId:token}/";
  const std::vector<std::string> names = routeParameterNames(routeTemplate);
  httplib::Request http;
  http.path = "/api/v1/desk/drafts/7/runs/Ab_9-xyz/";
  ASSERT_TRUE(std::regex_match(http.path, http.matches, std::regex(routePattern(routeTemplate))));
  const RouteRequest request{http, names};
  EXPECT_EQ(pathToken(request, "shortId"), "Ab_9-xyz");
  EXPECT_EQ(pathId(request, "id"), 7);
  EXPECT_THROW(pathToken(request, "versionId"), std::invalid_argument);
}

struct PathIdCase {
  const char* path;
  const char* name;
  int64_t expected;  // 0: refused as not found
};

// Parameters are read by name whatever their place in the template, and only identifiers
// pass: no leading zero, nothing past the largest 32-bit one.
TEST(PathId, ReadsAParameterByItsNameAsAnIdentifier) {
  const std::string routeTemplate = "/api/v1/desk/drafts/{id}/versions/{versionId}/restore/";
  const std::vector<std::string> names = routeParameterNames(routeTemplate);
  const std::regex pattern(routePattern(routeTemplate));
  const PathIdCase cases[] = {
      {"/api/v1/desk/drafts/7/versions/19/restore/", "id", 7},
      {"/api/v1/desk/drafts/7/versions/19/restore/", "versionId", 19},
      {"/api/v1/desk/drafts/2147483647/versions/1/restore/", "id", 2147483647},
      {"/api/v1/desk/drafts/2147483648/versions/1/restore/", "id", 0},
      {"/api/v1/desk/drafts/7/versions/019/restore/", "versionId", 0},
      {"/api/v1/desk/drafts/0/versions/19/restore/", "id", 0},
      {"/api/v1/desk/drafts/12345678901/versions/19/restore/", "id", 0},
  };
  for (const PathIdCase& test : cases) {
    SCOPED_TRACE(std::string(test.path) + " " + test.name);
    httplib::Request http;
    http.path = test.path;
    ASSERT_TRUE(std::regex_match(http.path, http.matches, pattern));
    const RouteRequest request{http, names};
    if (test.expected == 0) {
      try {
        pathId(request, test.name);
        ADD_FAILURE() << "accepted";
      } catch (const ApiError& error) {
        EXPECT_EQ(error.status, 404);
        EXPECT_EQ(error.code, "not_found");
      }
    } else {
      EXPECT_EQ(pathId(request, test.name), test.expected);
    }
  }
}

TEST(PathId, ANameTheTemplateLacksIsAFaultOfTheRoute) {
  const std::string routeTemplate = "/api/v1/desk/drafts/{id}/";
  const std::vector<std::string> names = routeParameterNames(routeTemplate);
  httplib::Request http;
  http.path = "/api/v1/desk/drafts/7/";
  ASSERT_TRUE(std::regex_match(http.path, http.matches, std::regex(routePattern(routeTemplate))));
  EXPECT_THROW(pathId(RouteRequest{http, names}, "versionId"), std::invalid_argument);
}

}  // namespace
}  // namespace kovani::server
