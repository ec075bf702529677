#pragma once

#include <QHash>
#include <QPointer>

#include "bridge/command_registry.h"
#include "bridge/host_bridge.h"
#include "menu/menu_tree.h"

class QAction;
class QMainWindow;
class QMenu;

namespace kovani::menu {

// The native menu bar of window `main`, built from the page's tree.
// menu.set {items} replaces the whole menu; menu.update {id, text?, enabled?, checked?,
// accelerator?} changes one item; an activated item is announced as "menu:activated" {id}.
// Rejects "bad_menu" for a malformed tree and "unknown_item" for an id not in the menu.
class MenuService {
 public:
  MenuService(QMainWindow* window, bridge::EventEmitter& events);
  void attach(bridge::CommandRegistry& registry);

 private:
  void build(const QList<MenuNode>& nodes);
  void addItems(QMenu* menu, const QList<MenuNode>& nodes);

  QPointer<QMainWindow> window_;
  bridge::EventEmitter& events_;
  QHash<QString, QPointer<QAction>> actions_;
};

}  // namespace kovani::menu
