/*
 * Builds the window's menu bar from the page's parsed menu tree. actions_ maps each id to its
 * QAction, so updates, patches and test triggers find items without walking the bar. install
 * replaces the whole bar. Page items emit "menu:activated" with their id, while predefined items
 * call perform, which routes to the WindowActions callbacks given at construction. update and
 * patch change actions in place, and describe reads the bar back as JSON.
 */
#include "menu/menu_service.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenuBar>
#include <optional>

#include "bridge/permissions.h"

namespace kovani::menu {

using bridge::ArgType;
using bridge::ReplyHandle;

namespace {

// Marks a predefined item's QAction with its role's name, so that the menu read back from the
// bar can tell it from the page's own items.
constexpr char kRoleProperty[] = "kovaniPredefinedRole";

// Example: "CmdOrCtrl+Shift+S" becomes "Ctrl+Shift+S" before it is parsed as portable text.
QKeySequence shortcutOf(QString accelerator) {
  accelerator.replace(QStringLiteral("CmdOrCtrl"), QStringLiteral("Ctrl"));
  accelerator.replace(QStringLiteral("CommandOrControl"), QStringLiteral("Ctrl"));
  return QKeySequence(accelerator, QKeySequence::PortableText);
}

// A change to one entry, from menu.update or one element of menu.patch.
struct ItemPatch {
  QString id;
  // An empty optional leaves that property as it is.
  std::optional<QString> text;
  std::optional<bool> enabled;
  std::optional<bool> checked;
  // patchOf never fills this; only menu.update sets it.
  std::optional<QString> accelerator;
};

// Rejects the patch when id is not a string, or when a present text, enabled or checked has the
// wrong type; other keys are ignored.
std::optional<ItemPatch> patchOf(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const QJsonValue id = object.value(QStringLiteral("id"));
  const QJsonValue text = object.value(QStringLiteral("text"));
  const QJsonValue enabled = object.value(QStringLiteral("enabled"));
  const QJsonValue checked = object.value(QStringLiteral("checked"));
  if (!id.isString() || !(text.isUndefined() || text.isString()) ||
      !(enabled.isUndefined() || enabled.isBool()) ||
      !(checked.isUndefined() || checked.isBool())) {
    return std::nullopt;
  }
  ItemPatch patch{id.toString(), {}, {}, {}, {}};
  if (text.isString()) patch.text = text.toString();
  if (enabled.isBool()) patch.enabled = enabled.toBool();
  if (checked.isBool()) patch.checked = checked.toBool();
  return patch;
}

// Changes the action in place: the writer's open menu and the bar's layout stay as they are.
void applyPatch(QAction& action, const ItemPatch& patch) {
  if (patch.text) action.setText(*patch.text);
  if (patch.enabled) action.setEnabled(*patch.enabled);
  // A checked value on a plain item is dropped rather than making the item checkable.
  if (patch.checked && action.isCheckable()) action.setChecked(*patch.checked);
  // An empty accelerator parses to an empty sequence, which clears the shortcut.
  if (patch.accelerator) action.setShortcut(shortcutOf(*patch.accelerator));
}

// Quit has a standard key but is not an edit action; the window roles have neither.
std::optional<QKeySequence::StandardKey> standardKeyOf(PredefinedRole role) {
  switch (role) {
    case PredefinedRole::Undo:
      return QKeySequence::Undo;
    case PredefinedRole::Redo:
      return QKeySequence::Redo;
    case PredefinedRole::Cut:
      return QKeySequence::Cut;
    case PredefinedRole::Copy:
      return QKeySequence::Copy;
    case PredefinedRole::Paste:
      return QKeySequence::Paste;
    case PredefinedRole::SelectAll:
      return QKeySequence::SelectAll;
    case PredefinedRole::Quit:
      return QKeySequence::Quit;
    default:
      return std::nullopt;
  }
}

// The six edit roles; perform sends these to windowActions_.edit before it looks at the role in
// any other way.
std::optional<EditAction> editActionOf(PredefinedRole role) {
  switch (role) {
    case PredefinedRole::Undo:
      return EditAction::Undo;
    case PredefinedRole::Redo:
      return EditAction::Redo;
    case PredefinedRole::Cut:
      return EditAction::Cut;
    case PredefinedRole::Copy:
      return EditAction::Copy;
    case PredefinedRole::Paste:
      return EditAction::Paste;
    case PredefinedRole::SelectAll:
      return EditAction::SelectAll;
    default:
      return std::nullopt;
  }
}

// Metadata from the page is used whole; otherwise only name and version come from the application,
// and the rest stays empty.
AboutMetadata aboutOrApplication(const std::optional<AboutMetadata>& about) {
  if (about) return *about;
  AboutMetadata application;
  application.name = QCoreApplication::applicationName();
  application.version = QCoreApplication::applicationVersion();
  return application;
}

// Used only when the node has no text; a role without a case here gets an empty label.
QString defaultText(PredefinedRole role, const AboutMetadata& about) {
  switch (role) {
    case PredefinedRole::Undo:
      return QStringLiteral("Undo");
    case PredefinedRole::Redo:
      return QStringLiteral("Redo");
    case PredefinedRole::Cut:
      return QStringLiteral("Cut");
    case PredefinedRole::Copy:
      return QStringLiteral("Copy");
    case PredefinedRole::Paste:
      return QStringLiteral("Paste");
    case PredefinedRole::SelectAll:
      return QStringLiteral("Select All");
    case PredefinedRole::Quit:
      return QStringLiteral("Quit");
    case PredefinedRole::Minimize:
      return QStringLiteral("Minimize");
    case PredefinedRole::Maximize:
      return QStringLiteral("Maximize");
    case PredefinedRole::About:
      return QStringLiteral("About ") + about.name;
    default:
      return {};
  }
}

// The about box's body. Every part comes from the page, so each is escaped: the message box
// would otherwise render markup (and load images) from it.
QString aboutText(const AboutMetadata& about) {
  // Example: name "A&B", an empty version and credits "c" give "<p><b>A&amp;B</b></p><p>c</p>".
  // Empty parts get no paragraph.
  QString heading = QStringLiteral("<b>") + about.name.toHtmlEscaped() + QStringLiteral("</b>");
  if (!about.version.isEmpty()) heading += QLatin1Char(' ') + about.version.toHtmlEscaped();
  QStringList paragraphs{heading};
  for (const QString& part : {about.credits, about.comments, about.website}) {
    if (!part.isEmpty()) paragraphs.append(part.toHtmlEscaped());
  }
  return QStringLiteral("<p>") + paragraphs.join(QStringLiteral("</p><p>")) +
         QStringLiteral("</p>");
}

// Walks the actions recursively. Predefined items carry the role property and report no checked
// state or accelerator. The others report "submenu" with nested items, "check" or "item".
QJsonArray describeActions(const QList<QAction*>& actions) {
  QJsonArray entries;
  for (const QAction* action : actions) {
    if (action->isSeparator()) {
      entries.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("separator")}});
      continue;
    }
    const QString id = action->data().toString();
    const QVariant role = action->property(kRoleProperty);
    if (role.isValid()) {
      entries.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("kind"), QStringLiteral("predefined")},
                                 {QStringLiteral("role"), role.toString()},
                                 {QStringLiteral("text"), action->text()},
                                 {QStringLiteral("enabled"), action->isEnabled()}});
      continue;
    }
    QJsonObject entry{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), action->text()},
        {QStringLiteral("enabled"), action->isEnabled()},
        {QStringLiteral("checked"), action->isChecked()},
        {QStringLiteral("accelerator"), action->shortcut().toString(QKeySequence::PortableText)}};
    // Top menus and submenus both report "submenu", since both actions carry a menu.
    if (const QMenu* submenu = action->menu()) {
      entry.insert(QStringLiteral("kind"), QStringLiteral("submenu"));
      entry.insert(QStringLiteral("items"), describeActions(submenu->actions()));
    } else {
      entry.insert(QStringLiteral("kind"),
                   action->isCheckable() ? QStringLiteral("check") : QStringLiteral("item"));
    }
    entries.append(entry);
  }
  return entries;
}

}  // namespace

MenuService::MenuService(QMainWindow* window, bridge::EventEmitter& events,
                         WindowActions windowActions)
    : window_(window), events_(events), windowActions_(std::move(windowActions)) {}

void MenuService::attach(bridge::CommandRegistry& registry) {
  // The answer is install's count, which covers only item and check entries, not menus, separators
  // or predefined items.
  registry.add(QStringLiteral("menu.set"), {{QStringLiteral("items"), ArgType::Array}},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 const auto tree = parseMenuTree(args.value(QStringLiteral("items")));
                 if (!tree) {
                   // A tree that does not parse changes nothing, and the old bar stays.
                   reply->reject(QStringLiteral("bad_menu"));
                   return;
                 }
                 reply->resolve(QJsonObject{{QStringLiteral("items"), install(*tree)}});
               });
  registry.add(QStringLiteral("menu.update"),
               {{QStringLiteral("id"), ArgType::String},
                {QStringLiteral("text"), ArgType::String, false},
                {QStringLiteral("enabled"), ArgType::Boolean, false},
                {QStringLiteral("checked"), ArgType::Boolean, false},
                {QStringLiteral("accelerator"), ArgType::String, false}},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 // Top menus and submenus are in actions_ too, so update can rename or disable a
                 // menu as well as an item.
                 QAction* action = actions_.value(args.value(QStringLiteral("id")).toString());
                 if (action == nullptr) {
                   reply->reject(QStringLiteral("unknown_item"));
                   return;
                 }
                 ItemPatch patch = *patchOf(args);  // the types were checked above
                 // Only a present key touches the shortcut: an empty string clears it, while an
                 // absent key keeps it.
                 if (args.contains(QStringLiteral("accelerator")))
                   patch.accelerator = args.value(QStringLiteral("accelerator")).toString();
                 applyPatch(*action, patch);
                 reply->resolve();
               });
  registry.add(QStringLiteral("menu.patch"), {{QStringLiteral("items"), ArgType::Array}},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 QList<ItemPatch> patches;
                 // menu.patch carries no accelerator, because patchOf ignores that key.
                 for (const QJsonValue& element : args.value(QStringLiteral("items")).toArray()) {
                   auto patch = patchOf(element);
                   if (!patch) {
                     reply->reject(
                         QStringLiteral("invalid args `items` for command `menu.patch`: "
                                        "expected [{id, text?, enabled?, checked?}]"));
                     return;
                   }
                   patches.append(*patch);
                 }
                 // Every id is checked before anything changes, so a refused batch leaves no trace.
                 for (const ItemPatch& patch : patches) {
                   if (actions_.value(patch.id) == nullptr) {
                     reply->reject(QStringLiteral("unknown_item"));
                     return;
                   }
                 }
                 // A batch that names one id twice applies both patches in order, and the last one
                 // wins.
                 for (const ItemPatch& patch : patches)
                   applyPatch(*actions_.value(patch.id), patch);
                 reply->resolve();
               });

  // Test hooks: present only where the permission list allows them.
  if (bridge::isPermittedCommand(QStringLiteral("menu.describe"))) {
    registry.add(
        QStringLiteral("menu.describe"), {},
        [this](const QJsonObject&, const ReplyHandle& reply) { reply->resolve(describe()); });
  }
  if (bridge::isPermittedCommand(QStringLiteral("menu.trigger"))) {
    // Answers unknown_item for an id not in actions_ and for any menu or submenu id.
    registry.add(QStringLiteral("menu.trigger"), {{QStringLiteral("id"), ArgType::String}},
                 [this](const QJsonObject& args, const ReplyHandle& reply) {
                   if (!trigger(args.value(QStringLiteral("id")).toString())) {
                     reply->reject(QStringLiteral("unknown_item"));
                     return;
                   }
                   reply->resolve();
                 });
  }
}

int MenuService::install(const QList<MenuNode>& nodes) {
  // The map and count are cleared before the window check, so with the window gone every id
  // becomes unknown and the reply counts 0.
  actions_.clear();
  itemCount_ = 0;
  if (!window_) return 0;
  QMenuBar* bar = window_->menuBar();
  // clear only takes the actions off the bar; the QMenu objects are tracked in menus_ so they can
  // be deleted.
  bar->clear();
  // Later, not now: the old menus may be the ones whose item asked for this new menu.
  for (const QPointer<QMenu>& menu : std::as_const(menus_)) {
    if (menu) menu->deleteLater();
  }
  menus_.clear();
  // Every top-level node becomes a menu whatever its kind, titled by its text and filled from its
  // items.
  for (const MenuNode& node : nodes) {
    QMenu* menu = bar->addMenu(node.text);
    menus_.append(menu);
    menu->setEnabled(node.enabled);
    menu->menuAction()->setData(node.id);
    // A duplicate id overwrites the earlier entry in actions_, so updates reach only the last node
    // with that id.
    actions_.insert(node.id, menu->menuAction());
    addItems(menu, node.items);
  }
  return itemCount_;
}

// With the window gone, the answer is an empty array.
QJsonArray MenuService::describe() const {
  if (!window_) return {};
  return describeActions(window_->menuBar()->actions());
}

bool MenuService::trigger(const QString& id) {
  QAction* action = actions_.value(id);
  // trigger emits triggered, which reaches the same handler a click would.
  if (action == nullptr || action->menu() != nullptr) return false;
  action->trigger();
  return true;
}

void MenuService::addItems(QMenu* menu, const QList<MenuNode>& nodes) {
  for (const MenuNode& node : nodes) {
    switch (node.kind) {
      case ItemKind::Separator:
        menu->addSeparator();
        break;
      case ItemKind::Submenu: {
        QMenu* submenu = menu->addMenu(node.text);
        submenu->setEnabled(node.enabled);
        submenu->menuAction()->setData(node.id);
        actions_.insert(node.id, submenu->menuAction());
        addItems(submenu, node.items);
        break;
      }
      case ItemKind::Predefined:
        addPredefined(menu, node);
        break;
      case ItemKind::Item:
      case ItemKind::Check: {
        QAction* action = menu->addAction(node.text);
        action->setData(node.id);
        // A disabled item stays in actions_ and can still be changed by update or patch.
        action->setEnabled(node.enabled);
        action->setCheckable(node.kind == ItemKind::Check);
        // setChecked has no effect on a non-checkable action, so an item node's checked value is
        // ignored.
        action->setChecked(node.checked);
        if (!node.accelerator.isEmpty()) action->setShortcut(shortcutOf(node.accelerator));
        const QString id = node.id;
        // The action is the connection context, so the handler goes away with the action when the
        // bar is rebuilt. id is copied because node does not outlive install.
        QObject::connect(action, &QAction::triggered, action, [this, id] {
          events_.emitEvent(QStringLiteral("menu:activated"),
                            QJsonObject{{QStringLiteral("id"), id}});
        });
        actions_.insert(id, action);
        ++itemCount_;
        break;
      }
    }
  }
}

void MenuService::addPredefined(QMenu* menu, const MenuNode& node) {
  switch (node.role) {
    // These roles add no action and no actions_ entry, so updating or triggering their id answers
    // unknown_item.
    case PredefinedRole::Services:
    case PredefinedRole::Hide:
    case PredefinedRole::HideOthers:
    case PredefinedRole::ShowAll:
      // macOS notions: Qt's own application menu there already holds them, and elsewhere
      // there is nothing to hide or serve.
      return;
    default:
      break;
  }
  // Captured by value in the handler, so an About box shows the metadata of the menu.set that
  // created it.
  const AboutMetadata about = aboutOrApplication(node.about);
  // Example: an About node with no text and no metadata reads "About " followed by the application
  // name.
  QAction* action =
      menu->addAction(node.text.isEmpty() ? defaultText(node.role, about) : node.text);
  // The id stored here is what describe reports.
  action->setData(node.id);
  action->setProperty(kRoleProperty, predefinedRoleName(node.role));
  action->setEnabled(node.enabled);
  // The same standard keys the web view claims for its editor before any shortcut runs, so
  // with the page focused the keys go to the page alone and the menu only shows them.
  if (const auto key = standardKeyOf(node.role)) action->setShortcuts(*key);
#ifdef Q_OS_MACOS
  // About and Quit move into the application menu; NoRole keeps Qt from moving any other item
  // there because of its text.
  if (node.role == PredefinedRole::About)
    action->setMenuRole(QAction::AboutRole);
  else if (node.role == PredefinedRole::Quit)
    action->setMenuRole(QAction::QuitRole);
  else
    action->setMenuRole(QAction::NoRole);
#endif
  const PredefinedRole role = node.role;
  // Predefined items emit no "menu:activated"; perform handles them entirely on the host.
  QObject::connect(action, &QAction::triggered, action,
                   [this, role, about] { perform(role, about); });
  actions_.insert(node.id, action);
}

void MenuService::perform(PredefinedRole role, const AboutMetadata& about) const {
  // run skips a callback that was never set, so a role whose window action is missing does
  // nothing.
  auto run = [](const std::function<void()>& action) {
    if (action) action();
  };
  // Edit roles stop here even when there is no edit callback, so they never fall into the switch.
  if (const auto edit = editActionOf(role)) {
    if (windowActions_.edit) windowActions_.edit(*edit);
    return;
  }
  switch (role) {
    case PredefinedRole::Quit:
      run(windowActions_.close);
      break;
    case PredefinedRole::Minimize:
      run(windowActions_.minimize);
      break;
    case PredefinedRole::Maximize:
      run(windowActions_.toggleMaximize);
      break;
    case PredefinedRole::About:
      if (windowActions_.showAbout)
        windowActions_.showAbout(QStringLiteral("About ") + about.name, aboutText(about));
      break;
    default:
      break;
  }
}

}  // namespace kovani::menu
