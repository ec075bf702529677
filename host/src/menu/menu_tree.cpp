#include "menu/menu_tree.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace kovani::menu {

namespace {

constexpr int kMaxDepth = 6;

std::optional<ItemKind> kindOf(const QString& text) {
  if (text == QLatin1String("item")) return ItemKind::Item;
  if (text == QLatin1String("check")) return ItemKind::Check;
  if (text == QLatin1String("separator")) return ItemKind::Separator;
  if (text == QLatin1String("submenu")) return ItemKind::Submenu;
  return std::nullopt;
}

bool optionalOfType(const QJsonObject& object, const char* key, QJsonValue::Type type) {
  const QJsonValue value = object.value(QLatin1String(key));
  return value.isUndefined() || value.type() == type;
}

std::optional<QList<MenuNode>> parseLevel(const QJsonValue& items, int depth, QSet<QString>& ids) {
  if (!items.isArray() || depth > kMaxDepth) return std::nullopt;
  QList<MenuNode> nodes;
  for (const QJsonValue& entry : items.toArray()) {
    if (!entry.isObject()) return std::nullopt;
    const QJsonObject object = entry.toObject();
    const auto kind = kindOf(object.value(QStringLiteral("kind")).toString());
    if (!kind || (depth == 0 && *kind != ItemKind::Submenu)) return std::nullopt;
    if (!optionalOfType(object, "text", QJsonValue::String) ||
        !optionalOfType(object, "accelerator", QJsonValue::String) ||
        !optionalOfType(object, "enabled", QJsonValue::Bool) ||
        !optionalOfType(object, "checked", QJsonValue::Bool)) {
      return std::nullopt;
    }
    MenuNode node;
    node.kind = *kind;
    node.id = object.value(QStringLiteral("id")).toString();
    if (*kind != ItemKind::Separator) {
      if (node.id.isEmpty() || ids.contains(node.id)) return std::nullopt;
      ids.insert(node.id);
    }
    node.text = object.value(QStringLiteral("text")).toString();
    node.enabled = object.value(QStringLiteral("enabled")).toBool(true);
    node.checked = object.value(QStringLiteral("checked")).toBool(false);
    node.accelerator = object.value(QStringLiteral("accelerator")).toString();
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

std::optional<QList<MenuNode>> parseMenuTree(const QJsonValue& items) {
  QSet<QString> ids;
  return parseLevel(items, 0, ids);
}

}  // namespace kovani::menu
