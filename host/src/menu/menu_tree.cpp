/*
 * Turns the page's JSON menu description into a tree of MenuNode values, and rejects the whole
 * input on the first malformed entry. parseMenuTree creates one id set and hands it to parseLevel
 * for the top array. parseLevel checks each object's kind, the types of its optional fields, id
 * uniqueness and where role and about may appear, then recurses into submenu items one depth
 * deeper. The kRoleNames table serves both directions: roleOf maps a page name to a role and
 * predefinedRoleName maps a role back.
 */
#include "menu/menu_tree.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <utility>

namespace kovani::menu {

namespace {

// The top array is depth 0, so arrays at depths 0 through 6 are accepted; a submenu whose items
// would sit at depth 7 fails the whole tree.
constexpr int kMaxDepth = 6;

struct RoleName {
  PredefinedRole role;
  const char* name;
};

// One table backs both lookups, and both search it linearly. A role left out of it can never be
// parsed, and predefinedRoleName answers an empty string for it.
constexpr RoleName kRoleNames[] = {
    {PredefinedRole::Undo, "undo"},
    {PredefinedRole::Redo, "redo"},
    {PredefinedRole::Cut, "cut"},
    {PredefinedRole::Copy, "copy"},
    {PredefinedRole::Paste, "paste"},
    {PredefinedRole::SelectAll, "selectAll"},
    {PredefinedRole::Services, "services"},
    {PredefinedRole::Hide, "hide"},
    {PredefinedRole::HideOthers, "hideOthers"},
    {PredefinedRole::ShowAll, "showAll"},
    {PredefinedRole::Quit, "quit"},
    {PredefinedRole::Minimize, "minimize"},
    {PredefinedRole::Maximize, "maximize"},
    {PredefinedRole::About, "about"},
};

// The match is exact and case-sensitive, so "SelectAll" or "SELECTALL" yields nullopt, as does any
// non-string value.
std::optional<PredefinedRole> roleOf(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  const QString text = value.toString();
  for (const RoleName& entry : kRoleNames) {
    if (text == QLatin1String(entry.name)) return entry.role;
  }
  return std::nullopt;
}

// An absent member stays empty and unknown keys are ignored. A present member of another type, for
// example "version": 2, makes the whole about object fail.
std::optional<AboutMetadata> aboutOf(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  AboutMetadata about;
  const std::pair<const char*, QString*> members[] = {{"name", &about.name},
                                                      {"version", &about.version},
                                                      {"credits", &about.credits},
                                                      {"comments", &about.comments},
                                                      {"website", &about.website}};
  for (const auto& [key, target] : members) {
    const QJsonValue member = object.value(QLatin1String(key));
    if (member.isUndefined()) continue;
    if (!member.isString()) return std::nullopt;
    *target = member.toString();
  }
  return about;
}

// A missing or non-string "kind" reads as an empty string at the call site, so it also yields
// nullopt.
std::optional<ItemKind> kindOf(const QString& text) {
  if (text == QLatin1String("item")) return ItemKind::Item;
  if (text == QLatin1String("check")) return ItemKind::Check;
  if (text == QLatin1String("separator")) return ItemKind::Separator;
  if (text == QLatin1String("submenu")) return ItemKind::Submenu;
  if (text == QLatin1String("predefined")) return ItemKind::Predefined;
  return std::nullopt;
}

// A JSON null counts as present with the wrong type, so {"text": null} fails.
bool optionalOfType(const QJsonObject& object, const char* key, QJsonValue::Type type) {
  const QJsonValue value = object.value(QLatin1String(key));
  return value.isUndefined() || value.type() == type;
}

// `ids` is shared by every level of one parse, so an id used in one submenu cannot reappear in
// another. Any failure returns nullopt with no partial list.
std::optional<QList<MenuNode>> parseLevel(const QJsonValue& items, int depth, QSet<QString>& ids) {
  if (!items.isArray() || depth > kMaxDepth) return std::nullopt;
  QList<MenuNode> nodes;
  for (const QJsonValue& entry : items.toArray()) {
    if (!entry.isObject()) return std::nullopt;
    const QJsonObject object = entry.toObject();
    const auto kind = kindOf(object.value(QStringLiteral("kind")).toString());
    // At depth 0 only submenus are allowed; an item placed directly on the bar rejects the whole
    // tree.
    if (!kind || (depth == 0 && *kind != ItemKind::Submenu)) return std::nullopt;
    if (!optionalOfType(object, "text", QJsonValue::String) ||
        !optionalOfType(object, "accelerator", QJsonValue::String) ||
        !optionalOfType(object, "enabled", QJsonValue::Bool) ||
        !optionalOfType(object, "checked", QJsonValue::Bool)) {
      return std::nullopt;
    }
    MenuNode node;
    node.kind = *kind;
    // A separator's id is neither required nor recorded, so separators may share an id or carry
    // none.
    node.id = object.value(QStringLiteral("id")).toString();
    if (*kind != ItemKind::Separator) {
      if (node.id.isEmpty() || ids.contains(node.id)) return std::nullopt;
      ids.insert(node.id);
    }
    node.text = object.value(QStringLiteral("text")).toString();
    // The types were checked above, so these defaults apply only when a key is absent: enabled
    // true, checked false.
    node.enabled = object.value(QStringLiteral("enabled")).toBool(true);
    node.checked = object.value(QStringLiteral("checked")).toBool(false);
    node.accelerator = object.value(QStringLiteral("accelerator")).toString();
    const QJsonValue role = object.value(QStringLiteral("role"));
    const QJsonValue about = object.value(QStringLiteral("about"));
    // A predefined entry needs a known role, and it may carry about only when that role is About.
    if (*kind == ItemKind::Predefined) {
      const auto parsedRole = roleOf(role);
      if (!parsedRole) return std::nullopt;
      node.role = *parsedRole;
      if (!about.isUndefined()) {
        if (node.role != PredefinedRole::About) return std::nullopt;
        node.about = aboutOf(about);
        if (!node.about) return std::nullopt;
      }
    } else if (!role.isUndefined() || !about.isUndefined()) {
      return std::nullopt;
    }
    // A submenu without an "items" array fails the non-array check in the recursive call; an empty
    // array is accepted. Items on other kinds are never read.
    if (*kind == ItemKind::Submenu) {
      auto children = parseLevel(object.value(QStringLiteral("items")), depth + 1, ids);
      if (!children) return std::nullopt;
      node.items = *children;
    }
    nodes.append(node);
  }
  return nodes;
}

}  // namespace

QString predefinedRoleName(PredefinedRole role) {
  for (const RoleName& entry : kRoleNames) {
    if (entry.role == role) return QLatin1String(entry.name);
  }
  return {};
}

// A fresh id set per call keeps uniqueness scoped to one tree.
std::optional<QList<MenuNode>> parseMenuTree(const QJsonValue& items) {
  QSet<QString> ids;
  return parseLevel(items, 0, ids);
}

}  // namespace kovani::menu
