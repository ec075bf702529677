#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace kovani::menu {

enum class ItemKind { Item, Check, Separator, Submenu };

// One entry of the native menu as the page describes it.
struct MenuNode {
  QString id;  // unique in the tree; empty only for separators
  ItemKind kind = ItemKind::Item;
  QString text;
  bool enabled = true;
  bool checked = false;
  QString accelerator;  // "Ctrl+N", "Shift+Ctrl+S"; "CmdOrCtrl" reads as Ctrl (⌘ on macOS)
  QList<MenuNode> items;
};

// Reads the page's menu tree: an array of {id, kind, text?, enabled?, checked?, accelerator?,
// items?}. The top level holds submenus only; ids are unique; nesting is at most 6 deep.
// Answers nullopt for anything else.
std::optional<QList<MenuNode>> parseMenuTree(const QJsonValue& items);

}  // namespace kovani::menu
