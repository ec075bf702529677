/*
 * Checks the craft device library in two ways: directly, through the library and page records
 * built from `craft::deviceCollections()`, and over HTTP, through the routes that
 * `addDeviceRoutes` mounts. The direct tests check the record shapes, the slug and name rules, the
 * completeness of each device page and that every example's poet is in `kPoetDeaths`.
 * `DeviceRoutesTest` starts one server, database and session for the whole suite and keeps them in
 * static members. Its setup must leave the server answering before any test runs, and its teardown
 * must stop the server before joining the listener thread and releasing what the router refers to.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "auth/crypto.h"
#include "auth/sign_in.h"
#include "craft/device_library.h"
#include "craft/device_routes.h"
#include "desk/accounts.h"
#include "http/router.h"
#include "http/service_http_server.h"
#include "service_context.h"
#include "serving.h"

namespace kovani::server {
namespace {

using nlohmann::json;

// A slug is one or more runs of lowercase ASCII letters and digits joined by single hyphens, so
// "end-stopped-line" matches while "a--b", "-a" and "a-" do not. The pattern sets no length, so
// callers check the 80-character cap separately.
const std::regex kSlugRule("^[a-z0-9]+(?:-[a-z0-9]+)*$");

// Poets whose work is in the public domain everywhere the library is read: each died before
// 1926. An example by anyone else must not ship.
const std::map<std::string, int> kPoetDeaths = {
    {"Alexander Pope", 1744},
    {"Alfred, Lord Tennyson", 1892},
    {"Andrew Marvell", 1678},
    {"Christopher Marlowe", 1593},
    {"Clement Clarke Moore", 1863},
    {"Edgar Allan Poe", 1849},
    {"Edward Bulwer-Lytton", 1873},
    {"Edward Lear", 1888},
    {"Emily Dickinson", 1886},
    {"George Gordon, Lord Byron", 1824},
    {"Gerard Manley Hopkins", 1889},
    {"Henry Wadsworth Longfellow", 1882},
    {"James Shirley", 1666},
    {"John Donne", 1631},
    {"John Keats", 1821},
    {"John Milton", 1674},
    {"Percy Bysshe Shelley", 1822},
    {"Ralph Waldo Emerson", 1882},
    {"Robert Browning", 1889},
    {"Robert Burns", 1796},
    {"Samuel Taylor Coleridge", 1834},
    {"Thomas Gray", 1771},
    {"Walt Whitman", 1892},
    {"Wilfred Owen", 1918},
    {"William Blake", 1827},
    {"William Shakespeare", 1616},
    {"William Wordsworth", 1850},
};

// Flattens the collections into one list of device addresses, in collection order and then in
// device order within each collection; the tests compare these pointers' fields and count them.
std::vector<const craft::Device*> allDevices() {
  std::vector<const craft::Device*> devices;
  for (const craft::DeviceCollection& collection : craft::deviceCollections()) {
    for (const craft::Device& device : collection.devices) devices.push_back(&device);
  }
  return devices;
}

// The member counts are exact, so an extra field anywhere fails the test: the record has only
// "collections", each collection has key, label and devices, and each device has slug, name and
// path.
TEST(DeviceLibrary, HasTheFiveCollectionsInOrderEachWithDevices) {
  const json record = craft::deviceLibraryRecord();
  ASSERT_TRUE(record.is_object());
  ASSERT_EQ(record.size(), 1u);
  const json& collections = record.at("collections");
  ASSERT_TRUE(collections.is_array());
  const std::vector<std::string> keys = {"sound", "figurative", "rhetorical", "structural",
                                         "meter"};
  ASSERT_EQ(collections.size(), keys.size());
  for (size_t at = 0; at < keys.size(); ++at) {
    const json& collection = collections[at];
    SCOPED_TRACE(keys[at]);
    EXPECT_EQ(collection.size(), 3u);
    EXPECT_EQ(collection.at("key"), keys[at]);
    EXPECT_FALSE(collection.at("label").get<std::string>().empty());
    const json& devices = collection.at("devices");
    ASSERT_TRUE(devices.is_array());
    EXPECT_FALSE(devices.empty());
    for (const json& device : devices) {
      EXPECT_EQ(device.size(), 3u);
      const std::string slug = device.at("slug");
      EXPECT_FALSE(device.at("name").get<std::string>().empty());
      // The path is built from the slug, so "anaphora" must give "/devices/anaphora/".
      EXPECT_EQ(device.at("path"), "/devices/" + slug + "/");
    }
  }
}

// Uniqueness is checked through `set::insert`, whose `.second` is false when the value is already
// present, so the second device with a repeated slug or name is the one reported.
TEST(DeviceLibrary, HoldsAtLeastThirtyDevicesWithValidDistinctSlugsAndNames) {
  const auto devices = allDevices();
  EXPECT_GE(devices.size(), 30u);
  std::set<std::string> slugs;
  std::set<std::string> names;
  for (const craft::Device* device : devices) {
    const std::string slug(device->slug);
    // The 80-character cap is checked here as well as the pattern, matching the bound that
    // `CraftSlug.FollowsTheSlugRule` tests.
    EXPECT_LE(slug.size(), 80u) << slug;
    EXPECT_TRUE(std::regex_match(slug, kSlugRule)) << slug;
    EXPECT_TRUE(slugs.insert(slug).second) << "slug twice: " << slug;
    EXPECT_TRUE(names.insert(std::string(device->name)).second) << "name twice: " << device->name;
  }
}

// Every page is complete: the three texts, two or three examples with every member, and two or
// three questions with their answers.
TEST(DeviceLibrary, EveryDeviceHasItsTextsExamplesAndQuestions) {
  for (const craft::Device* device : allDevices()) {
    // Names the device in any failure below, since the checks themselves only report empty strings
    // or counts.
    SCOPED_TRACE(std::string(device->slug));
    EXPECT_FALSE(device->name.empty());
    EXPECT_FALSE(device->introMd.empty());
    EXPECT_FALSE(device->howToSpotMd.empty());
    EXPECT_FALSE(device->howToWriteMd.empty());
    EXPECT_GE(device->examples.size(), 2u);
    EXPECT_LE(device->examples.size(), 3u);
    for (const craft::DeviceExample& example : device->examples) {
      EXPECT_FALSE(example.lineExcerpt.empty());
      EXPECT_FALSE(example.why.empty());
      EXPECT_FALSE(example.poemTitle.empty());
      EXPECT_FALSE(example.poetName.empty());
    }
    EXPECT_GE(device->faq.size(), 2u);
    EXPECT_LE(device->faq.size(), 3u);
    for (const craft::DeviceQuestion& entry : device->faq) {
      EXPECT_FALSE(entry.question.empty());
      EXPECT_FALSE(entry.answerMd.empty());
    }
  }
}

TEST(DeviceLibrary, EveryExampleIsByAPoetWhoDiedBefore1926) {
  // Checks the table itself first, so a wrong year in `kPoetDeaths` cannot quietly admit a later
  // poet.
  for (const auto& [poet, died] : kPoetDeaths) EXPECT_LT(died, 1926) << poet;
  for (const craft::Device* device : allDevices()) {
    for (const craft::DeviceExample& example : device->examples) {
      // The lookup is an exact string match, so a poet's name must be spelled exactly as its key,
      // for example "Alfred, Lord Tennyson" with its comma.
      EXPECT_TRUE(kPoetDeaths.contains(std::string(example.poetName)))
          << device->slug << ": \"" << example.lineExcerpt << "\" is by " << example.poetName
          << ", who is not on the list of poets in the public domain";
    }
  }
}

// Each case is checked twice: against `craft::isCraftSlug` and against the local pattern plus the
// length cap. The two must agree, with 80 letters accepted and 81 refused, and the non-ASCII bytes
// of the last case rejected by both.
TEST(CraftSlug, FollowsTheSlugRule) {
  const struct {
    std::string slug;
    bool valid;
  } cases[] = {
      {"anaphora", true},
      {"end-stopped-line", true},
      {"a", true},
      {"iamb2", true},
      {"2", true},
      {std::string(80, 'a'), true},
      {std::string(81, 'a'), false},
      {"", false},
      {"X", false},
      {"Anaphora", false},
      {"a--b", false},
      {"-a", false},
      {"a-", false},
      {"-", false},
      {"a/b", false},
      {"a_b", false},
      {"a b", false},
      {"a.b", false},
      {"caf\xc3\xa9", false},
  };
  for (const auto& [slug, valid] : cases) {
    EXPECT_EQ(craft::isCraftSlug(slug), valid) << slug;
    EXPECT_EQ(std::regex_match(slug, kSlugRule) && slug.size() <= 80, valid) << slug;
  }
}

TEST(DevicePage, IsNotFoundForAnUnknownOrMalformedSlug) {
  // These mix malformed slugs (uppercase, a trailing or leading hyphen, a slash) with a
  // well-formed slug that names no device; none of them may yield a device or a page.
  for (const char* slug : {"a/b", "X", "a--b", "no-such-device", "", "ANAPHORA", "anaphora/",
                           "-anaphora", "anaphora-"}) {
    EXPECT_EQ(craft::findDevice(slug), nullptr) << slug;
    EXPECT_FALSE(craft::devicePageRecord(slug).has_value()) << slug;
  }
}

// The page repeats the device's stored texts verbatim, and its example and FAQ arrays keep the
// device's order, which is why they are compared index by index.
TEST(DevicePage, CarriesTheDeviceTextsAndExamplesWithANullPoemPath) {
  const craft::Device* device = craft::findDevice("anaphora");
  ASSERT_NE(device, nullptr);
  const auto page = craft::devicePageRecord("anaphora");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->at("slug"), "anaphora");
  EXPECT_EQ(page->at("name"), "Anaphora");
  EXPECT_EQ(page->at("path"), "/devices/anaphora/");
  EXPECT_EQ(page->at("introMd"), std::string(device->introMd));
  EXPECT_EQ(page->at("howToSpotMd"), std::string(device->howToSpotMd));
  EXPECT_EQ(page->at("howToWriteMd"), std::string(device->howToWriteMd));
  ASSERT_EQ(page->at("examples").size(), device->examples.size());
  for (size_t at = 0; at < device->examples.size(); ++at) {
    const json& example = page->at("examples")[at];
    // Five members: the four texts of the device example plus "poemPath", which must be present
    // and null rather than absent.
    EXPECT_EQ(example.size(), 5u);
    EXPECT_EQ(example.at("lineExcerpt"), std::string(device->examples[at].lineExcerpt));
    EXPECT_EQ(example.at("why"), std::string(device->examples[at].why));
    EXPECT_EQ(example.at("poemTitle"), std::string(device->examples[at].poemTitle));
    EXPECT_EQ(example.at("poetName"), std::string(device->examples[at].poetName));
    ASSERT_TRUE(example.contains("poemPath"));
    EXPECT_TRUE(example.at("poemPath").is_null());
  }
  ASSERT_EQ(page->at("faq").size(), device->faq.size());
  for (size_t at = 0; at < device->faq.size(); ++at) {
    // Each FAQ entry is renamed on the page: `question` becomes "q" and `answerMd` becomes "a",
    // with no other members.
    EXPECT_EQ(page->at("faq")[at], (json{{"q", std::string(device->faq[at].question)},
                                         {"a", std::string(device->faq[at].answerMd)}}));
  }
}

// The routes on a real HTTP server, signed in as a writer of a fresh database.
class DeviceRoutesTest : public ::testing::Test {
 protected:
  // Runs once for the suite, so every test shares one account, one session token and one server. A
  // fatal `ASSERT` here returns from setup early and leaves the later members unset.
  static void SetUpTestSuite() {
    ASSERT_TRUE(initialiseCrypto());
    // `mkdtemp` rewrites the XXXXXX in this array in place, so after the call `folder` holds the
    // created directory's path.
    char folder[] = "/tmp/kovani-devices-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    context_ = std::make_unique<ServiceContext>(folder_ + "/kovani.sqlite3",
                                                "http://localhost:3022", folder_ + "/outbox.log");
    const auto userId =
        createAccount(context_->storage(), "writer@example.org", "a long password", "free");
    ASSERT_TRUE(userId.has_value());
    token_ = startSession(context_->storage(), *userId);

    server_ = std::make_unique<ServiceHttpServer>();
    // The router is built over the server, with a 1 MiB body limit, and mounts the device routes
    // onto it.
    router_ = std::make_unique<Router>(*server_, 1024 * 1024);
    addDeviceRoutes(*router_, *context_);
    // Binds a free port on loopback only; a non-positive port means binding failed.
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // `listen_after_bind` blocks until the server stops, so it runs on its own thread and the
    // tests act as clients.
    listener_ = std::thread([] { server_->listen_after_bind(); });
    // Stopping works only once the server runs.
    ASSERT_TRUE(answersOnLoopback(port_));
  }

  // The server is stopped before the listener thread is joined, because the join would otherwise
  // wait forever. The router is released before the server it was built over, the context after
  // both, and the temporary folder last.
  static void TearDownTestSuite() {
    if (server_) server_->stop();
    if (listener_.joinable()) listener_.join();
    router_.reset();
    server_.reset();
    context_.reset();
    std::filesystem::remove_all(folder_);
  }

  struct Answer {
    int status = 0;
    json body;
  };

  // Uses a new client for each request. A request with `signedIn` false carries no bearer token.
  // When no response arrives, it records a non-fatal failure and returns status 0 with a null
  // body. A body that is not JSON makes `json::parse` throw.
  static Answer get(const std::string& path, bool signedIn = true) {
    httplib::Client client("127.0.0.1", port_);
    httplib::Headers headers;
    if (signedIn) headers.emplace("Authorization", "Bearer " + token_);
    const auto result = client.Get(path.c_str(), headers);
    if (!result) {
      ADD_FAILURE() << "no answer for " << path;
      return {};
    }
    return {result->status, json::parse(result->body)};
  }

  // These are static inline members so that the static setup and teardown can reach them; they are
  // shared by every test in the suite.
  static inline std::string folder_;
  static inline std::unique_ptr<ServiceContext> context_;
  static inline std::string token_;
  static inline std::unique_ptr<ServiceHttpServer> server_;
  static inline std::unique_ptr<Router> router_;
  static inline std::thread listener_;
  static inline int port_ = 0;
};

// Every device the library lists opens as its page, which names it as the library does.
TEST_F(DeviceRoutesTest, EveryListedDeviceOpensAsItsPage) {
  // The listing route must answer with exactly the library record, and every device it lists must
  // then open.
  const Answer library = get("/api/v1/desk/craft/");
  ASSERT_EQ(library.status, 200);
  EXPECT_EQ(library.body, craft::deviceLibraryRecord());
  size_t opened = 0;
  for (const json& collection : library.body.at("collections")) {
    for (const json& listed : collection.at("devices")) {
      const std::string slug = listed.at("slug");
      const Answer page = get("/api/v1/desk/craft/" + slug + "/");
      ASSERT_EQ(page.status, 200) << slug;
      EXPECT_EQ(page.body.at("slug"), listed.at("slug"));
      EXPECT_EQ(page.body.at("name"), listed.at("name"));
      EXPECT_EQ(page.body.at("path"), listed.at("path"));
      // Beyond the three fields the listing shares, the whole page body must equal the record
      // built in process.
      EXPECT_EQ(page.body, *craft::devicePageRecord(slug));
      ++opened;
    }
  }
  // Counting the pages opened shows that the listing names as many devices as the library holds.
  EXPECT_EQ(opened, allDevices().size());
}

TEST_F(DeviceRoutesTest, AnUnknownOrMalformedSlugIsNotFound) {
  // "ana%20phora" is percent-encoded, so the route sees a space inside the slug and must refuse it
  // like the other malformed forms.
  for (const char* slug : {"a/b", "X", "a--b", "no-such-device", "-anaphora", "anaphora-",
                           "Anaphora", "ana%20phora"}) {
    const Answer answer = get(std::string("/api/v1/desk/craft/") + slug + "/");
    EXPECT_EQ(answer.status, 404) << slug;
    EXPECT_EQ(answer.body["error"]["code"], "not_found") << slug;
  }
}

// The unknown slug also answers 401 rather than 404, so the session is checked before the slug is
// looked up.
TEST_F(DeviceRoutesTest, TheRoutesNeedASession) {
  for (const char* path : {"/api/v1/desk/craft/", "/api/v1/desk/craft/anaphora/",
                           "/api/v1/desk/craft/no-such-device/"}) {
    const Answer answer = get(path, false);
    EXPECT_EQ(answer.status, 401) << path;
    EXPECT_EQ(answer.body["error"]["code"], "unauthorized") << path;
  }
}

}  // namespace
}  // namespace kovani::server
