#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace kovani::menu {

enum class ItemKind { Item, Check, Separator, Submenu, Predefined };

// What a predefined item does is the system's, not the page's: editing actions on the web view,
// closing and arranging window `main`, the about box, and the macOS application menu's entries.
enum class PredefinedRole {
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Services,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  Minimize,
  Maximize,
  About,
};

// The about box of a predefined "about" item. Missing members read as empty.
struct AboutMetadata {
  QString name;
  QString version;
  QString credits;
  QString comments;
  QString website;
};

// One entry of the native menu as the page describes it.
struct MenuNode {
  QString id;  // unique in the tree; empty only for separators
  ItemKind kind = ItemKind::Item;
  QString text;  // for a predefined item, empty means the role's own text
  bool enabled = true;
  bool checked = false;
  QString accelerator;  // "Ctrl+N", "Shift+Ctrl+S"; "CmdOrCtrl" reads as Ctrl (⌘ on macOS)
  PredefinedRole role = PredefinedRole::Undo;  // predefined items only
  std::optional<AboutMetadata> about;          // predefined "about" items only
  QList<MenuNode> items;
};

// Reads the page's menu tree: an array of {id, kind, text?, enabled?, checked?, accelerator?,
// items?}, where kind "predefined" also takes {role, about?}. The top level holds submenus
// only; ids are unique; nesting is at most 6 deep; `role` is one of the names of
// predefinedRoleName and appears on predefined items only; `about` = {name?, version?,
// credits?, comments?, website?} (strings) appears only with role "about".
// Answers nullopt for anything else.
std::optional<QList<MenuNode>> parseMenuTree(const QJsonValue& items);

// The page's name of a role ("undo", "selectAll", "hideOthers", …).
QString predefinedRoleName(PredefinedRole role);

}  // namespace kovani::menu
