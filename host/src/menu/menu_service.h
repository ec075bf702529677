#pragma once

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPointer>

#include "bridge/command_registry.h"
#include "bridge/host_bridge.h"
#include "menu/menu_tree.h"
#include "menu/window_actions.h"

class QAction;
class QMainWindow;
class QMenu;

namespace kovani::menu {

// The native menu bar of window `main`, built from the page's tree.
//
// menu.set {items} replaces the whole menu and answers {items: N}, N being the number of item
// and check entries built (predefined items, separators and submenus are not counted).
// menu.update {id, text?, enabled?, checked?, accelerator?} changes one entry; menu.patch
// {items: [{id, text?, enabled?, checked?}, …]} changes several in order, all or none. Neither
// rebuilds the menu. An activated item or check is announced as "menu:activated" {id};
// predefined items do their system action through WindowActions and are not announced.
// Rejects "bad_menu" for a malformed tree, "unknown_item" for an id not in the menu, and an
// argument text for a malformed patch list.
//
// Test hooks, registered only while the permission list holds them (development builds):
// menu.describe answers describe(); menu.trigger {id} runs trigger(id).
class MenuService {
 public:
  MenuService(QMainWindow* window, bridge::EventEmitter& events, WindowActions windowActions);
  void attach(bridge::CommandRegistry& registry);

  // Replaces the menu bar's contents with `nodes`; answers N as menu.set does.
  int install(const QList<MenuNode>& nodes);

  // The menu as read back from the menu bar itself: [{id, kind, text, enabled, checked,
  // accelerator, items?}] for submenus, items and checks ("accelerator" in portable text such
  // as "Ctrl+S", "" for none), {kind:"separator"}, and {id, kind:"predefined", role, text,
  // enabled}.
  QJsonArray describe() const;

  // Activates an item, check or predefined item as if the writer chose it (a check flips
  // first). False for an id that is not one of those.
  bool trigger(const QString& id);

 private:
  void addItems(QMenu* menu, const QList<MenuNode>& nodes);
  void addPredefined(QMenu* menu, const MenuNode& node);
  void perform(PredefinedRole role, const AboutMetadata& about) const;

  QPointer<QMainWindow> window_;
  bridge::EventEmitter& events_;
  WindowActions windowActions_;
  QHash<QString, QPointer<QAction>> actions_;  // every entry with an id, submenus included
  QList<QPointer<QMenu>> menus_;               // the top-level menus, removed on rebuild
  int itemCount_ = 0;
};

}  // namespace kovani::menu
