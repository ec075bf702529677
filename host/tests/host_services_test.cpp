/*
 * Exercises the host services through the same command registry the page uses. Each call builds a
 * Reply whose callback records the outcome, dispatches by name, and returns what the page would
 * receive. RecordingEvents implements the event emitter: it keeps each emitted event and reports a
 * listener for every name. The tests cover name and argument checks, single completion of replies,
 * and the menu tree parser. They also cover the HTTP, deep-link, file-writing, save-filter and
 * key-value services.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "bridge/command_registry.h"
#include "bridge/host_bridge.h"
#include "deeplink/deep_link.h"
#include "dialog/dialog_service.h"
#include "fs/fs_service.h"
#include "http/http_service.h"
#include "kv/kv_service.h"
#include "menu/menu_tree.h"
#include "qstring_printer.h"
#include "store/store_directory.h"

using namespace kovani;

namespace {

// Wraps the text in an array so that bare scalars parse, then takes the single element.
QJsonValue json(const char* text) {
  return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// completed stays false while the callback has not run; ok and value then keep their defaults.
struct Outcome {
  bool completed = false;
  bool ok = false;
  QJsonValue value;
};

// Runs one call through the registry and returns what the page would receive.
Outcome call(const bridge::CommandRegistry& registry, const QString& name, const QJsonValue& args) {
  // The Reply lives in an inner scope, so once dispatch returns the local handle is released. A
  // reply that nothing else holds and that went unanswered then rejects itself as "dropped". The
  // outcome is shared because the callback holds its own pointer to it.
  auto outcome = std::make_shared<Outcome>();
  {
    auto reply = std::make_shared<bridge::Reply>([outcome](bool ok, const QJsonValue& value) {
      outcome->completed = true;
      outcome->ok = ok;
      outcome->value = value;
    });
    registry.dispatch(name, args, reply);
  }
  return *outcome;
}

class RecordingEvents : public bridge::EventEmitter {
 public:
  void emitEvent(const QString& name, const QJsonValue& payload) override {
    emitted.append({name, payload});
  }
  // Always true, so any service that emits only while the page listens also emits in these tests.
  bool hasListener(const QString&) const override { return true; }
  QList<QPair<QString, QJsonValue>> emitted;
};

}  // namespace

TEST(CommandRegistry, RefusesUnknownNamesAndBadArgumentsBeforeRunning) {
  bridge::CommandRegistry registry;
  int runs = 0;
  registry.add("opener.open", {{"url", bridge::ArgType::String}},
               [&](const QJsonObject&, const bridge::ReplyHandle& reply) {
                 ++runs;
                 reply->resolve();
               });

  // Names that merely look like commands, the empty name and "__proto__" all get unknown_command
  // and never reach the handler.
  for (const char* name : {"opener.openAll", "shell.execute", "token_get", "", "__proto__"}) {
    const Outcome outcome = call(registry, name, json(R"({"url":"x"})"));
    EXPECT_FALSE(outcome.ok) << name;
    EXPECT_EQ(outcome.value, QJsonValue("unknown_command")) << name;
  }
  const Outcome bad = call(registry, "opener.open", json(R"({"url":5})"));
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.value.toString(),
            "invalid args `url` for command `opener.open`: expected a string");
  // The wrong argument type is refused by the registry before the handler runs, so the counter is
  // still zero.
  EXPECT_EQ(runs, 0);

  EXPECT_TRUE(call(registry, "opener.open", json(R"({"url":"x"})")).ok);
  EXPECT_EQ(runs, 1);
}

TEST(CommandRegistry, ReplyCompletesOnceAndNeverHangs) {
  QList<QPair<bool, QJsonValue>> seen;
  {
    // The first completion wins; the later reject and resolve calls are ignored.
    bridge::Reply reply([&](bool ok, const QJsonValue& value) { seen.append({ok, value}); });
    reply.resolve(1);
    reply.reject("late");
    reply.resolve(2);
  }
  {
    // A reply destroyed without completing rejects itself with "dropped", so a waiting page still
    // gets an answer.
    bridge::Reply dropped([&](bool ok, const QJsonValue& value) { seen.append({ok, value}); });
  }
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0], qMakePair(true, QJsonValue(1)));
  EXPECT_EQ(seen[1], qMakePair(false, QJsonValue("dropped")));
}

TEST(HttpService, RefusesRequestsOutsideTheServiceOriginAndMalformedOnes) {
  RecordingEvents events;
  // The service is bound to one origin; any URL outside it is refused as out_of_scope.
  http::HttpService service("http://localhost:3022", events);
  bridge::CommandRegistry registry;
  service.attach(registry);

  const Outcome outside =
      call(registry, "http.send", json(R"({"requestId":"request-0001","method":"GET",
      "url":"http://example.com/api/","headers":[],"body":null})"));
  EXPECT_FALSE(outside.ok);
  EXPECT_EQ(outside.value, QJsonValue("out_of_scope"));

  struct Case {
    const char* args;
    const char* argument;  // named in the refusal
  };
  // Each malformed request must name the offending argument in backticks. The cases are a short
  // request id, a lowercase method, a header pair with one element, a header value with CR LF, a
  // header name with a space, a body of %%% and a missing url.
  const Case cases[] = {
      {R"({"requestId":"short","method":"GET","url":"http://localhost:3022/","headers":[]})",
       "requestId"},
      {R"({"requestId":"request-0001","method":"get","url":"http://localhost:3022/","headers":[]})",
       "method"},
      {R"({"requestId":"request-0001","method":"GET","url":"http://localhost:3022/","headers":[["X-A"]]})",
       "headers"},
      {R"({"requestId":"request-0001","method":"GET","url":"http://localhost:3022/","headers":[["X-A","a\r\nSet-Cookie: b"]]})",
       "headers"},
      {R"({"requestId":"request-0001","method":"GET","url":"http://localhost:3022/","headers":[["Bad Name","a"]]})",
       "headers"},
      {R"({"requestId":"request-0001","method":"POST","url":"http://localhost:3022/","headers":[],"body":"%%%"})",
       "body"},
      {R"({"requestId":"request-0001","method":"GET","headers":[]})", "url"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = call(registry, "http.send", json(c.args));
    EXPECT_FALSE(outcome.ok) << c.args;
    EXPECT_TRUE(outcome.value.toString().contains(QStringLiteral("`%1`").arg(c.argument)))
        << c.args << " → " << outcome.value.toString().toStdString();
  }
  // Refused requests emit no events.
  EXPECT_TRUE(events.emitted.isEmpty());
}

TEST(MenuTree, ReadsValidTreesAndRefusesMalformedOnes) {
  // A submenu holding an item with an accelerator, a separator without an id, a checked check item
  // and an empty nested submenu parses.
  const auto tree =
      menu::parseMenuTree(json(R"([{"id":"file","kind":"submenu","text":"File","items":[
      {"id":"new","kind":"item","text":"New","accelerator":"CmdOrCtrl+N"},
      {"kind":"separator"},
      {"id":"gutter","kind":"check","text":"Gutter","checked":true},
      {"id":"recent","kind":"submenu","text":"Recent","items":[]}]}])"));
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->size(), 1);
  EXPECT_EQ(tree->at(0).items.size(), 4);
  EXPECT_TRUE(tree->at(0).items.at(2).checked);
  EXPECT_EQ(tree->at(0).items.at(0).accelerator, "CmdOrCtrl+N");

  // The refusals are a plain item at the top level and an id repeated across levels. They also
  // cover a missing id, an unknown kind, enabled given as a string, a submenu without items, seven
  // nested submenus and an object instead of an array.
  const char* refused[] = {
      R"([{"id":"new","kind":"item","text":"New"}])",  // top level must be menus
      R"([{"id":"f","kind":"submenu","items":[{"id":"f","kind":"item"}]}])",   // duplicate id
      R"([{"id":"f","kind":"submenu","items":[{"kind":"item"}]}])",            // missing id
      R"([{"id":"f","kind":"submenu","items":[{"id":"x","kind":"radio"}]}])",  // unknown kind
      R"([{"id":"f","kind":"submenu","items":[{"id":"x","kind":"item","enabled":"no"}]}])",
      R"([{"id":"f","kind":"submenu"}])",                         // submenu without items
      R"([{"id":"a","kind":"submenu","items":[{"id":"b","kind":"submenu","items":[{"id":"c","kind":"submenu","items":[
          {"id":"d","kind":"submenu","items":[{"id":"e","kind":"submenu","items":[{"id":"f","kind":"submenu","items":[
          {"id":"g","kind":"submenu","items":[]}]}]}]}]}]}]}])",  // too deep
      R"({"id":"f"})",
  };
  for (const char* text : refused) EXPECT_FALSE(menu::parseMenuTree(json(text))) << text;
}

TEST(DeepLink, OnlyALaunchWithOneKovaniUrlCarriesOne) {
  using deeplink::deepLinkFromArguments;
  // A link counts only as the sole argument with exactly the program's scheme. An extra argument,
  // another scheme, a scheme that only starts the same way, or a file name all give none.
  EXPECT_EQ(deepLinkFromArguments({"kovani://auth/callback?code=abc"}),
            std::optional<QString>("kovani://auth/callback?code=abc"));
  EXPECT_EQ(deepLinkFromArguments({"kovani://auth/callback?code=abc", "--extra"}), std::nullopt);
  EXPECT_EQ(deepLinkFromArguments({}), std::nullopt);
  EXPECT_EQ(deepLinkFromArguments({"https://auth/callback"}), std::nullopt);
  EXPECT_EQ(deepLinkFromArguments({"kovanix://auth/callback"}), std::nullopt);
  EXPECT_EQ(deepLinkFromArguments({"notes.txt"}), std::nullopt);

  RecordingEvents events;
  bridge::CommandRegistry registry;
  // Built without a launch link, so deepLink.current is null until open stores one and emits
  // exactly one deep-link:opened event.
  deeplink::DeepLinkService service({}, events);
  service.attach(registry);
  EXPECT_EQ(call(registry, "deepLink.current", {}).value, QJsonValue(QJsonValue::Null));
  service.open("kovani://auth/callback?code=xyz");
  EXPECT_EQ(call(registry, "deepLink.current", {}).value,
            QJsonValue("kovani://auth/callback?code=xyz"));
  ASSERT_EQ(events.emitted.size(), 1);
  EXPECT_EQ(events.emitted[0].first, "deep-link:opened");
}

TEST(FileWriting, OnlyPathsPickedInASaveDialogAreWritable) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString picked = folder.filePath("poem.pdf");
  fs::PickedPaths paths;
  // Only remembered paths are writable; the comparison normalises paths, so sub/../poem.pdf
  // matches the picked file.
  paths.remember(picked);
  EXPECT_TRUE(paths.contains(folder.filePath("sub/../poem.pdf")));
  EXPECT_FALSE(paths.contains("poem.pdf"));  // relative paths never match

  bridge::CommandRegistry registry;
  fs::FsService service(paths);
  service.attach(registry);
  // File data crosses the bridge as base64 text.
  const QString data = QString::fromLatin1(QByteArray("%PDF-1.7").toBase64());

  // A path in the same folder that was never picked is out_of_scope, and the file is not created.
  const Outcome other = call(registry, "fs.writeFile",
                             QJsonObject{{"path", folder.filePath("other.pdf")}, {"data", data}});
  EXPECT_EQ(other.value, QJsonValue("out_of_scope"));
  EXPECT_FALSE(QFile::exists(folder.filePath("other.pdf")));

  // Invalid base64 fails before anything is written, so the picked file does not appear.
  const Outcome malformed =
      call(registry, "fs.writeFile", QJsonObject{{"path", picked}, {"data", "@@"}});
  EXPECT_FALSE(malformed.ok);
  EXPECT_FALSE(QFile::exists(picked));

  // The file holds the decoded bytes, not the base64 text.
  EXPECT_TRUE(call(registry, "fs.writeFile", QJsonObject{{"path", picked}, {"data", data}}).ok);
  QFile written(picked);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("%PDF-1.7"));
}

TEST(SaveDialog, FiltersFromThePage) {
  // Each filter becomes "Name (*.ext)"; an empty array gives an empty list, not a refusal.
  EXPECT_EQ(
      dialog::saveDialogFilters(json(
          R"([{"name":"Word document","extensions":["docx"]},{"name":"PDF","extensions":["pdf"]}])")),
      std::optional<QStringList>({"Word document (*.docx)", "PDF (*.pdf)"}));
  EXPECT_EQ(dialog::saveDialogFilters(json("[]")), std::optional<QStringList>(QStringList{}));
  // Refused: a wildcard extension, an empty extension list, a name that already holds a pattern, a
  // missing name and bare strings.
  for (const char* bad :
       {R"([{"name":"X","extensions":["*"]}])", R"([{"name":"X","extensions":[]}])",
        R"x([{"name":"X (*.exe)","extensions":["doc"]}])x", R"([{"extensions":["doc"]}])",
        R"(["docx"])"}) {
    EXPECT_FALSE(dialog::saveDialogFilters(json(bad))) << bad;
  }
}

TEST(KeyValueStore, KeepsEntriesInMemoryUntilSavedAndStaysInItsFolder) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The nested folder does not exist yet; the service creates it on the first save.
  const QString directory = folder.filePath("store/nested");  // created on first save
  bridge::CommandRegistry registry;
  kv::KvService service(directory);
  service.attach(registry);

  // A store with no file on disk loads as an empty object.
  EXPECT_EQ(call(registry, "kv.load", QJsonObject{{"name", "kovani-prefs.json"}}).value,
            QJsonValue(QJsonObject{}));
  EXPECT_TRUE(call(registry, "kv.set",
                   QJsonObject{{"name", "kovani-prefs.json"},
                               {"key", "prefs"},
                               {"value", QJsonObject{{"theme", "dark"}}}})
                  .ok);
  // kv.set changes memory only; nothing reaches the disk until kv.save.
  EXPECT_FALSE(QFile::exists(directory + "/kovani-prefs.json"));
  EXPECT_TRUE(call(registry, "kv.save", QJsonObject{{"name", "kovani-prefs.json"}}).ok);

  // A second service on the same folder reads what the first one saved, which shows that the data
  // went to disk.
  kv::KvService reopened(directory);
  bridge::CommandRegistry second;
  reopened.attach(second);
  EXPECT_EQ(
      call(second, "kv.get", QJsonObject{{"name", "kovani-prefs.json"}, {"key", "prefs"}}).value,
      QJsonValue(QJsonObject{{"theme", "dark"}}));
  // A missing key reads as null rather than failing.
  EXPECT_EQ(
      call(second, "kv.get", QJsonObject{{"name", "kovani-prefs.json"}, {"key", "missing"}}).value,
      QJsonValue(QJsonValue::Null));
  // Deleting a key that exists answers true.
  EXPECT_EQ(
      call(second, "kv.delete", QJsonObject{{"name", "kovani-prefs.json"}, {"key", "prefs"}}).value,
      QJsonValue(true));

  // Names must be plain .json files directly inside the folder. Traversal, absolute paths, hidden
  // names, other extensions, subfolders and the empty name are all out_of_scope.
  for (const char* name :
       {"../escape.json", "/etc/passwd", ".hidden.json", "prefs.txt", "a/b.json", ""}) {
    EXPECT_EQ(call(registry, "kv.load", QJsonObject{{"name", name}}).value,
              QJsonValue("out_of_scope"))
        << name;
  }
}

TEST(KeyValueStore, MalformedFileReadsAsEmpty) {
  QTemporaryDir folder;
  QFile file(folder.filePath("kovani-prefs.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Writes text that is not valid JSON, which the load must then handle.
  file.write("{not json");
  file.close();
  bridge::CommandRegistry registry;
  kv::KvService service(folder.path());
  service.attach(registry);
  // The malformed file loads as an empty object instead of failing the call.
  EXPECT_EQ(call(registry, "kv.load", QJsonObject{{"name", "kovani-prefs.json"}}).value,
            QJsonValue(QJsonObject{}));
}
