/*
 * Exercises the menu service through its command registry and the real QMenuBar of a QMainWindow.
 * Each fixture test installs a tree with the menu.set command, finds the built QActions by the id
 * kept in their data(), then changes them through menu.update and menu.patch or fires them with
 * service.trigger or QAction::trigger. Page items are announced as menu:activated events to a
 * recording emitter, while predefined roles call recorded window actions, so both outputs compare
 * as plain lists. The parser test checks parseMenuTree on its own, and main starts the
 * QApplication the widgets need.
 */
#include "menu/menu_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "bridge/command_registry.h"
#include "bridge/host_bridge.h"
#include "bridge/permissions.h"
#include "config/app_config.h"
#include "menu/menu_tree.h"
#include "qstring_printer.h"

using namespace kovani;

namespace {

// Wraps the text in brackets and takes the one element back, so any JSON value, not only an object
// or array, can be written inline; malformed text leaves an empty array, and at(0) then answers an
// undefined value.
QJsonValue json(const char* text) {
  return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Serialises any value for failure messages; the value is wrapped in a one-element array because a
// QJsonDocument holds only an array or an object, so a string error prints as ["bad_menu"].
std::string text(const QJsonValue& value) {
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// The answer a dispatched command gave; ok stays false and value undefined until a reply runs.
struct Outcome {
  bool ok = false;
  QJsonValue value;
};

// Returns whatever the reply recorded by the time dispatch returns, so a reply delivered later
// leaves the default, not-ok Outcome; the shared pointer keeps the lambda's target alive however
// long the registry holds the reply.
Outcome call(const bridge::CommandRegistry& registry, const QString& name, const QJsonValue& args) {
  auto outcome = std::make_shared<Outcome>();
  registry.dispatch(name, args,
                    std::make_shared<bridge::Reply>([outcome](bool ok, const QJsonValue& value) {
                      outcome->ok = ok;
                      outcome->value = value;
                    }));
  return *outcome;
}

// Claims a listener for every event name and keeps each emitted name and payload, in order, for
// comparison with an expected list.
class RecordingEvents : public bridge::EventEmitter {
 public:
  void emitEvent(const QString& name, const QJsonValue& payload) override {
    emitted.append({name, payload});
  }
  bool hasListener(const QString&) const override { return true; }
  QList<QPair<QString, QJsonValue>> emitted;
};

// Every QAction of the bar, depth first, as the writer would meet them.
QList<QAction*> nativeActions(const QList<QAction*>& actions) {
  QList<QAction*> all;
  for (QAction* action : actions) {
    all.append(action);
    // Each submenu's actions follow right after the action that opens it, so for the fixture menu
    // the list begins file, new, save, the separator, predefined:quit, edit.
    if (QMenu* submenu = action->menu()) all.append(nativeActions(submenu->actions()));
  }
  return all;
}

// Answers the first non-separator action whose data() equals the id, or nullptr when nothing was
// built for it, as with predefined:hide in the fixture menu.
QAction* nativeAction(QMainWindow& window, const QString& id) {
  for (QAction* action : nativeActions(window.menuBar()->actions())) {
    if (!action->isSeparator() && action->data().toString() == id) return action;
  }
  return nullptr;
}

// Four top menus mixing plain items, a disabled item, a separator, a check, a nested submenu and
// predefined roles; of the app menu's five roles only about builds an action here, so describe
// lists just that one.
constexpr char kDeskMenu[] = R"([
  {"id":"file","kind":"submenu","text":"File","items":[
    {"id":"new","kind":"item","text":"New","accelerator":"CmdOrCtrl+N"},
    {"id":"save","kind":"item","text":"Save","enabled":false,"accelerator":"CmdOrCtrl+S"},
    {"kind":"separator"},
    {"id":"predefined:quit","kind":"predefined","role":"quit"}]},
  {"id":"edit","kind":"submenu","text":"Edit","items":[
    {"id":"predefined:undo","kind":"predefined","role":"undo"},
    {"id":"predefined:copy","kind":"predefined","role":"copy","text":"Copy Text","enabled":false}]},
  {"id":"view","kind":"submenu","text":"View","items":[
    {"id":"gutter","kind":"check","text":"Gutter","checked":true},
    {"id":"zoom","kind":"submenu","text":"Zoom","items":[
      {"id":"zoomIn","kind":"item","text":"Zoom In"}]}]},
  {"id":"app","kind":"submenu","text":"Kovani","items":[
    {"id":"predefined:about","kind":"predefined","role":"about",
     "about":{"name":"Kovani","version":"1.2.0","credits":"","comments":"","website":""}},
    {"id":"predefined:services","kind":"predefined","role":"services"},
    {"id":"predefined:hide","kind":"predefined","role":"hide"},
    {"id":"predefined:hideOthers","kind":"predefined","role":"hideOthers"},
    {"id":"predefined:showAll","kind":"predefined","role":"showAll"}]}
])";

// Members are built in declaration order, so window, events, windowCalls and registry all exist
// before service is constructed and attached; every test gets fresh ones.
class MenuServiceTest : public ::testing::Test {
 protected:
  // attach registers the service's menu commands on the registry, which is how call() reaches the
  // service in each test.
  MenuServiceTest() : service(&window, events, recordingActions()) { service.attach(registry); }

  // Turns each window effect into a line appended to windowCalls, e.g. a copy edit becomes
  // "edit:copy" and about becomes "about:" plus title, "|" and body, so tests compare one list
  // instead of watching the window.
  menu::WindowActions recordingActions() {
    menu::WindowActions actions;
    actions.edit = [this](menu::EditAction action) {
      // Indexed by the EditAction's integer value, so the names must be listed in the enum's own
      // order; the predefined-items test checks each one.
      static const char* names[] = {"undo", "redo", "cut", "copy", "paste", "selectAll"};
      windowCalls.append(QStringLiteral("edit:") + names[static_cast<int>(action)]);
    };
    actions.close = [this] { windowCalls.append("close"); };
    actions.minimize = [this] { windowCalls.append("minimize"); };
    actions.toggleMaximize = [this] { windowCalls.append("toggleMaximize"); };
    actions.showAbout = [this](const QString& title, const QString& body) {
      windowCalls.append("about:" + title + "|" + body);
    };
    return actions;
  }

  // A fatal assertion inside a void helper only returns from the helper, so a failed set is
  // recorded while the calling test carries on.
  void setDeskMenu() {
    const Outcome outcome =
        call(registry, "menu.set", json(R"({"items":)" + QByteArray(kDeskMenu) + "}"));
    ASSERT_TRUE(outcome.ok) << text(outcome.value);
  }

  QMainWindow window;
  RecordingEvents events;
  // Filled by the recording window actions, in call order; tests clear it between cases.
  QStringList windowCalls;
  bridge::CommandRegistry registry;
  menu::MenuService service;
};

}  // namespace

// Checks parseMenuTree alone: predefined entries keep their text and about details, each role name
// round-trips, and one malformed predefined entry makes the whole tree fail.
TEST(MenuTree, ReadsPredefinedItemsAndRefusesMisplacedRolesAndAbout) {
  const auto tree = menu::parseMenuTree(json(R"([{"id":"app","kind":"submenu","items":[
      {"id":"predefined:selectAll","kind":"predefined","role":"selectAll","text":"All"},
      {"id":"predefined:hideOthers","kind":"predefined","role":"hideOthers"},
      {"id":"predefined:about","kind":"predefined","role":"about",
       "about":{"name":"Kovani","version":"1.2.0","credits":"c","comments":"d","website":"w"}},
      {"id":"predefined:about2","kind":"predefined","role":"about"}]}])"));
  ASSERT_TRUE(tree);
  const QList<menu::MenuNode>& items = tree->at(0).items;
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0].kind, menu::ItemKind::Predefined);
  EXPECT_EQ(items[0].role, menu::PredefinedRole::SelectAll);
  EXPECT_EQ(items[0].text, "All");
  EXPECT_EQ(items[1].role, menu::PredefinedRole::HideOthers);
  ASSERT_TRUE(items[2].about);
  EXPECT_EQ(items[2].about->name, "Kovani");
  EXPECT_EQ(items[2].about->version, "1.2.0");
  EXPECT_EQ(items[2].about->credits, "c");
  EXPECT_EQ(items[2].about->comments, "d");
  EXPECT_EQ(items[2].about->website, "w");
  // An about role without an about object still parses, with about left empty.
  EXPECT_FALSE(items[3].about);

  // Every role the page may name reads back under the same name.
  for (const char* role : {"undo", "redo", "cut", "copy", "paste", "selectAll", "services", "hide",
                           "hideOthers", "showAll", "quit", "minimize", "maximize", "about"}) {
    // Builds a single menu m holding one predefined item p with the role under test.
    const QByteArray tree =
        QByteArray(
            R"([{"id":"m","kind":"submenu","items":[{"id":"p","kind":"predefined","role":")") +
        role + R"("}]}])";
    const auto parsed = menu::parseMenuTree(json(tree.constData()));
    ASSERT_TRUE(parsed) << role;
    // predefinedRoleName must give back the exact spelling that was parsed.
    EXPECT_EQ(menu::predefinedRoleName(parsed->at(0).items.at(0).role), QString::fromLatin1(role));
  }

  // Each entry is spliced alone into menu m; an about object is accepted only on the about role
  // and only with string fields.
  const char* refused[] = {
      R"({"id":"p","kind":"predefined","role":"print"})",  // unknown role
      R"({"id":"p","kind":"predefined","role":"Undo"})",   // names are exact
      R"({"id":"p","kind":"predefined"})",                 // no role
      R"({"id":"p","kind":"predefined","role":7})",        // role not a name
      R"({"kind":"predefined","role":"undo"})",            // no id
      R"({"id":"","kind":"predefined","role":"undo"})",    // empty id
      R"({"id":"m","kind":"predefined","role":"undo"})",   // id of the enclosing menu
      R"({"id":"p","kind":"predefined","role":"quit","about":{"name":"K"}})",  // about elsewhere
      R"({"id":"p","kind":"predefined","role":"about","about":"Kovani"})",
      R"({"id":"p","kind":"predefined","role":"about","about":{"version":1}})",
      R"({"id":"p","kind":"item","role":"undo"})",  // role on an item
      R"({"id":"p","kind":"check","about":{"name":"K"}})",
      R"({"id":"p","kind":"predefined","role":"undo","text":5})",
  };
  // The streamed entry names the case when a refused item is accepted after all.
  for (const char* item : refused) {
    const QByteArray tree = QByteArray(R"([{"id":"m","kind":"submenu","items":[)") + item + "]}]";
    EXPECT_FALSE(menu::parseMenuTree(json(tree.constData()))) << item;
  }
  // Predefined items live inside menus, like every other item.
  EXPECT_FALSE(menu::parseMenuTree(json(R"([{"id":"p","kind":"predefined","role":"quit"}])")));
}

// Checks the answer of menu.set, a refused tree and an empty tree in turn on one service.
TEST_F(MenuServiceTest, SetAnswersTheItemsAndChecksItBuiltAndRefusesMalformedTrees) {
  Outcome outcome = call(registry, "menu.set", json(R"({"items":)" + QByteArray(kDeskMenu) + "}"));
  ASSERT_TRUE(outcome.ok) << text(outcome.value);
  EXPECT_EQ(outcome.value, json(R"({"items":4})"));  // new, save, gutter, zoomIn

  // A copy role carrying an about object is refused as a whole tree, and the bar from the first
  // set must remain.
  outcome = call(registry, "menu.set", json(R"({"items":[{"id":"m","kind":"submenu","items":[
                   {"id":"p","kind":"predefined","role":"copy","about":{"name":"K"}}]}]})"));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, QJsonValue("bad_menu"));
  EXPECT_NE(nativeAction(window, "gutter"), nullptr) << "a refused tree leaves the menu as it was";

  // An empty items array is accepted: the answer counts 0 and the bar loses every top menu.
  outcome = call(registry, "menu.set", json(R"({"items":[]})"));
  EXPECT_EQ(outcome.value, json(R"({"items":0})"));
  EXPECT_TRUE(window.menuBar()->actions().isEmpty());
}

TEST_F(MenuServiceTest, DescribeReadsTheMenuBackFromTheBar) {
  setDeskMenu();
  // describe reports CmdOrCtrl+N as Ctrl+N and gives items and submenus enabled, checked and
  // accelerator fields; predefined entries carry only id, kind, role, text and enabled, with a
  // default text such as Quit unless the tree gave one, as with Copy Text, and the about entry
  // reads About followed by its about name.
  const QJsonValue expected = json(R"([
    {"id":"file","kind":"submenu","text":"File","enabled":true,"checked":false,"accelerator":"","items":[
      {"id":"new","kind":"item","text":"New","enabled":true,"checked":false,"accelerator":"Ctrl+N"},
      {"id":"save","kind":"item","text":"Save","enabled":false,"checked":false,"accelerator":"Ctrl+S"},
      {"kind":"separator"},
      {"id":"predefined:quit","kind":"predefined","role":"quit","text":"Quit","enabled":true}]},
    {"id":"edit","kind":"submenu","text":"Edit","enabled":true,"checked":false,"accelerator":"","items":[
      {"id":"predefined:undo","kind":"predefined","role":"undo","text":"Undo","enabled":true},
      {"id":"predefined:copy","kind":"predefined","role":"copy","text":"Copy Text","enabled":false}]},
    {"id":"view","kind":"submenu","text":"View","enabled":true,"checked":false,"accelerator":"","items":[
      {"id":"gutter","kind":"check","text":"Gutter","enabled":true,"checked":true,"accelerator":""},
      {"id":"zoom","kind":"submenu","text":"Zoom","enabled":true,"checked":false,"accelerator":"","items":[
        {"id":"zoomIn","kind":"item","text":"Zoom In","enabled":true,"checked":false,"accelerator":""}]}]},
    {"id":"app","kind":"submenu","text":"Kovani","enabled":true,"checked":false,"accelerator":"","items":[
      {"id":"predefined:about","kind":"predefined","role":"about","text":"About Kovani","enabled":true}]}
  ])");
  EXPECT_EQ(service.describe(), expected.toArray()) << text(service.describe());

  // A change made to the native menu behind the service's back shows: nothing is echoed.
  nativeAction(window, "zoomIn")->setText("Zoom In Closer");
  // Both edits go straight to the QActions, so describe has to read the built actions to see them.
  nativeAction(window, "gutter")->setChecked(false);
  const QJsonArray described = service.describe();
  // Index 2 is the View menu; its item 0 is gutter and item 1 the Zoom submenu.
  const QJsonObject view = described.at(2).toObject();
  EXPECT_EQ(view["items"][0]["checked"], QJsonValue(false));
  EXPECT_EQ(view["items"][1]["items"][0]["text"], QJsonValue("Zoom In Closer"));
}

TEST_F(MenuServiceTest, PredefinedEditingItemsShowTheStandardKeys) {
  setDeskMenu();
  struct Case {
    const char* id;
    const char* keys;
  };
  // The same keys on Windows and Linux desktops.
  for (const Case& c : {Case{"predefined:undo", "Ctrl+Z"}, Case{"predefined:copy", "Ctrl+C"}}) {
    QAction* action = nativeAction(window, c.id);
    ASSERT_NE(action, nullptr) << c.id;
    // PortableText spells the sequence the same way on every platform, so the expected strings can
    // be literals.
    EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), c.keys) << c.id;
  }
  // Quit is compared with Qt's own key bindings for the running platform, which may hold several
  // sequences or none, rather than with a literal.
  EXPECT_EQ(nativeAction(window, "predefined:quit")->shortcuts(),
            QKeySequence::keyBindings(QKeySequence::Quit));
  EXPECT_TRUE(nativeAction(window, "predefined:about")->shortcut().isEmpty());
}

// Checks that menu.patch applies its changes in order and that a refused patch changes nothing.
TEST_F(MenuServiceTest, PatchAppliesEveryChangeInOrderOrNone) {
  setDeskMenu();
  // Five changes in one call: save is patched twice, and new, a plain item, is asked to become
  // checked.
  Outcome outcome = call(registry, "menu.patch", json(R"({"items":[
      {"id":"save","enabled":true,"text":"Save Draft"},
      {"id":"gutter","checked":false},
      {"id":"save","text":"Save Now"},
      {"id":"new","checked":true},
      {"id":"predefined:undo","enabled":false}]})"));
  ASSERT_TRUE(outcome.ok) << text(outcome.value);
  // A successful patch answers null rather than a count.
  EXPECT_EQ(outcome.value, QJsonValue(QJsonValue::Null));
  EXPECT_EQ(nativeAction(window, "save")->text(), "Save Now");  // the later patch wins
  EXPECT_TRUE(nativeAction(window, "save")->isEnabled());
  EXPECT_FALSE(nativeAction(window, "gutter")->isChecked());
  EXPECT_FALSE(nativeAction(window, "new")->isChecked()) << "an item is not made a check";
  EXPECT_FALSE(nativeAction(window, "predefined:undo")->isEnabled());

  // Each refusal below begins with a valid change to new, so an unchanged describe proves the
  // first change was not applied before the bad entry was found.
  const QJsonArray before = service.describe();
  struct Refusal {
    const char* args;
    const char* error;
  };
  // Ids with no built action answer unknown_item, while a mistyped field or a missing id answers
  // the registry's argument error with the expected shape.
  const Refusal refusals[] = {
      {R"({"items":[{"id":"new","text":"Fresh"},{"id":"print","enabled":false}]})", "unknown_item"},
      {R"({"items":[{"id":"new","text":"Fresh"},{"id":"predefined:hide","enabled":false}]})",
       "unknown_item"},  // a role that added nothing here
      {R"({"items":[{"id":"new","text":"Fresh"},{"id":"gutter","checked":"yes"}]})",
       "invalid args `items` for command `menu.patch`: expected [{id, text?, enabled?, checked?}]"},
      {R"({"items":[{"id":"new","text":"Fresh"},{"text":"No id"}]})",
       "invalid args `items` for command `menu.patch`: expected [{id, text?, enabled?, checked?}]"},
  };
  for (const Refusal& refusal : refusals) {
    outcome = call(registry, "menu.patch", json(refusal.args));
    EXPECT_FALSE(outcome.ok) << refusal.args;
    EXPECT_EQ(outcome.value, QJsonValue(refusal.error)) << refusal.args;
    EXPECT_EQ(service.describe(), before) << refusal.args << " → " << text(service.describe());
  }
}

TEST_F(MenuServiceTest, UpdateAndPatchChangeTheBuiltActionsWithoutRebuilding) {
  setDeskMenu();
  // A QPointer turns null when its QAction is deleted, so holding one per action catches any
  // action the service threw away.
  QList<QPointer<QAction>> built;
  for (QAction* action : nativeActions(window.menuBar()->actions())) built.append(action);
  const QPointer<QMenu> fileMenu = window.menuBar()->actions().at(0)->menu();

  ASSERT_TRUE(
      call(registry, "menu.update",
           json(R"({"id":"new","text":"New Draft","enabled":false,"accelerator":"Ctrl+Shift+N"})"))
          .ok);
  ASSERT_TRUE(
      call(registry, "menu.patch",
           json(R"({"items":[{"id":"gutter","checked":false},{"id":"file","text":"Draft"}]})"))
          .ok);
  // Runs pending deleteLater deletions now, so anything the service discarded is really gone
  // before the pointers are compared.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  QList<QAction*> after = nativeActions(window.menuBar()->actions());
  // The same count and the same pointers in the same depth-first order mean every change was made
  // in place.
  ASSERT_EQ(after.size(), built.size());
  for (int i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], built[i].data()) << i;
  EXPECT_EQ(window.menuBar()->actions().at(0)->menu(), fileMenu.data());
  EXPECT_EQ(nativeAction(window, "new")->text(), "New Draft");
  EXPECT_EQ(nativeAction(window, "new")->shortcut().toString(QKeySequence::PortableText),
            "Ctrl+Shift+N");
  EXPECT_EQ(nativeAction(window, "file")->text(), "Draft");
  EXPECT_FALSE(nativeAction(window, "gutter")->isChecked());

  // A new menu, by contrast, replaces the old actions and lets the old menus go.
  setDeskMenu();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(fileMenu.isNull());
  EXPECT_NE(nativeAction(window, "new"), nullptr);
  EXPECT_EQ(nativeAction(window, "new")->text(), "New");
}

TEST_F(MenuServiceTest, TriggerActivatesAsTheWriterWouldAndAnnouncesOnlyPageItems) {
  setDeskMenu();
  // trigger answers true for a built leaf action, and false for unknown ids, submenus, roles that
  // built nothing and the empty id.
  EXPECT_TRUE(service.trigger("new"));
  EXPECT_TRUE(service.trigger("gutter"));  // checked → unchecked, then announced
  EXPECT_FALSE(nativeAction(window, "gutter")->isChecked());
  // A predefined role runs its window action instead of emitting an event.
  EXPECT_TRUE(service.trigger("predefined:undo"));
  const QList<QPair<QString, QJsonValue>> expected = {
      {"menu:activated", json(R"({"id":"new"})")},
      {"menu:activated", json(R"({"id":"gutter"})")},
  };
  EXPECT_EQ(events.emitted, expected);
  EXPECT_EQ(windowCalls, QStringList{"edit:undo"});

  for (const char* id : {"print", "view", "zoom", "predefined:hide", ""})
    EXPECT_FALSE(service.trigger(id)) << id;
  // A disabled entry cannot be chosen, so it does nothing.
  EXPECT_TRUE(service.trigger("save"));
  EXPECT_TRUE(service.trigger("predefined:copy"));
  // Still only the two earlier events and the one edit call.
  EXPECT_EQ(events.emitted.size(), 2);
  EXPECT_EQ(windowCalls, QStringList{"edit:undo"});
}

TEST_F(MenuServiceTest, PredefinedItemsRunTheirWindowActions) {
  // One menu holding every role that has a window action; each id names its role, so the id also
  // labels the case.
  const Outcome outcome =
      call(registry, "menu.set", json(R"({"items":[{"id":"m","kind":"submenu","items":[
      {"id":"undo","kind":"predefined","role":"undo"},
      {"id":"redo","kind":"predefined","role":"redo"},
      {"id":"cut","kind":"predefined","role":"cut"},
      {"id":"copy","kind":"predefined","role":"copy"},
      {"id":"paste","kind":"predefined","role":"paste"},
      {"id":"selectAll","kind":"predefined","role":"selectAll"},
      {"id":"quit","kind":"predefined","role":"quit"},
      {"id":"minimize","kind":"predefined","role":"minimize"},
      {"id":"maximize","kind":"predefined","role":"maximize"},
      {"id":"about","kind":"predefined","role":"about","about":{"name":"Kovani <Desk> & co",
       "version":"1.2.0","credits":"Made by the desk team","comments":"","website":"https://kovani.example"}},
      {"id":"aboutApp","kind":"predefined","role":"about"}]}]})"));
  ASSERT_TRUE(outcome.ok) << text(outcome.value);
  // The count is 0 because predefined items are not counted as page items.
  EXPECT_EQ(outcome.value, json(R"({"items":0})"));

  struct Case {
    const char* id;
    QString call;
  };
  // about titles itself About plus the name and builds an HTML body that escapes the name and
  // drops the empty comments; without an about object the application name is used for both, e.g.
  // a name "app" gives the body <p><b>app</b></p>.
  const Case cases[] = {
      {"undo", "edit:undo"},
      {"redo", "edit:redo"},
      {"cut", "edit:cut"},
      {"copy", "edit:copy"},
      {"paste", "edit:paste"},
      {"selectAll", "edit:selectAll"},
      {"quit", "close"},
      {"minimize", "minimize"},
      {"maximize", "toggleMaximize"},
      {"about",
       "about:About Kovani <Desk> & co|<p><b>Kovani &lt;Desk&gt; &amp; co</b> 1.2.0</p>"
       "<p>Made by the desk team</p><p>https://kovani.example</p>"},
      {"aboutApp", "about:About " + QCoreApplication::applicationName() + "|<p><b>" +
                       QCoreApplication::applicationName().toHtmlEscaped() + "</b></p>"},
  };
  for (const Case& c : cases) {
    windowCalls.clear();
    // Firing the QAction directly, not through service.trigger, tests what each built action does
    // on its own.
    nativeAction(window, c.id)->trigger();  // as chosen from the menu
    EXPECT_EQ(windowCalls, QStringList{c.call}) << c.id;
  }
  EXPECT_TRUE(events.emitted.isEmpty()) << "the system's items are not the page's to hear";
}

// Checks that the menu.describe and menu.trigger hooks answer only in development builds.
TEST_F(MenuServiceTest, TestHooksAnswerOnlyInDevelopmentBuilds) {
  setDeskMenu();
  // menu.patch is permitted in every build, while the describe and trigger hooks follow
  // kDevelopmentBuild.
  EXPECT_TRUE(bridge::isPermittedCommand("menu.patch"));
  for (const char* hook : {"menu.describe", "menu.trigger"})
    EXPECT_EQ(bridge::isPermittedCommand(hook), config::kDevelopmentBuild) << hook;

  const QJsonArray installed = service.describe();
  // describe takes no arguments, hence Undefined.
  const Outcome described = call(registry, "menu.describe", QJsonValue::Undefined);
  const Outcome triggered = call(registry, "menu.trigger", json(R"({"id":"gutter"})"));
  const Outcome unknown = call(registry, "menu.trigger", json(R"({"id":"print"})"));
  // A binary is one kind of build, so only one branch runs: the hooks either behave like
  // service.describe and service.trigger or answer unknown_command and emit nothing.
  if (config::kDevelopmentBuild) {
    EXPECT_TRUE(described.ok);
    EXPECT_EQ(described.value, QJsonValue(installed));
    EXPECT_TRUE(triggered.ok);
    EXPECT_EQ(events.emitted.size(), 1);
    EXPECT_FALSE(nativeAction(window, "gutter")->isChecked());
    EXPECT_EQ(unknown.value, QJsonValue("unknown_item"));
  } else {
    for (const Outcome& outcome : {described, triggered, unknown})
      EXPECT_EQ(outcome.value, QJsonValue("unknown_command"));
    EXPECT_TRUE(events.emitted.isEmpty());
  }
}

// The menu needs a widgets application. Test discovery runs this binary without the tests'
// environment, so it falls back to the offscreen platform itself.
int main(int argc, char** argv) {
  // A platform already set in the environment is left alone, so a run can still ask for a real
  // one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Created before any test runs, so it outlives every fixture's window and menus.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
