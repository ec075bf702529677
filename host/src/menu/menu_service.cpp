#include "menu/menu_service.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QMenuBar>

namespace kovani::menu {

using bridge::ArgType;
using bridge::ReplyHandle;

namespace {

QKeySequence shortcutOf(QString accelerator) {
  accelerator.replace(QStringLiteral("CmdOrCtrl"), QStringLiteral("Ctrl"));
  accelerator.replace(QStringLiteral("CommandOrControl"), QStringLiteral("Ctrl"));
  return QKeySequence(accelerator, QKeySequence::PortableText);
}

}  // namespace

MenuService::MenuService(QMainWindow* window, bridge::EventEmitter& events)
    : window_(window), events_(events) {}

void MenuService::attach(bridge::CommandRegistry& registry) {
  registry.add(QStringLiteral("menu.set"), {{QStringLiteral("items"), ArgType::Array}},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 const auto tree = parseMenuTree(args.value(QStringLiteral("items")));
                 if (!tree) {
                   reply->reject(QStringLiteral("bad_menu"));
                   return;
                 }
                 build(*tree);
                 reply->resolve();
               });
  registry.add(
      QStringLiteral("menu.update"),
      {{QStringLiteral("id"), ArgType::String},
       {QStringLiteral("text"), ArgType::String, false},
       {QStringLiteral("enabled"), ArgType::Boolean, false},
       {QStringLiteral("checked"), ArgType::Boolean, false},
       {QStringLiteral("accelerator"), ArgType::String, false}},
      [this](const QJsonObject& args, const ReplyHandle& reply) {
        QAction* action = actions_.value(args.value(QStringLiteral("id")).toString());
        if (action == nullptr) {
          reply->reject(QStringLiteral("unknown_item"));
          return;
        }
        if (args.contains(QStringLiteral("text")))
          action->setText(args.value(QStringLiteral("text")).toString());
        if (args.contains(QStringLiteral("enabled")))
          action->setEnabled(args.value(QStringLiteral("enabled")).toBool());
        if (args.contains(QStringLiteral("checked")) && action->isCheckable()) {
          action->setChecked(args.value(QStringLiteral("checked")).toBool());
        }
        if (args.contains(QStringLiteral("accelerator"))) {
          action->setShortcut(shortcutOf(args.value(QStringLiteral("accelerator")).toString()));
        }
        reply->resolve();
      });
}

void MenuService::build(const QList<MenuNode>& nodes) {
  if (!window_) return;
  QMenuBar* bar = window_->menuBar();
  bar->clear();
  actions_.clear();
  for (const MenuNode& node : nodes) {
    QMenu* menu = bar->addMenu(node.text);
    menu->setEnabled(node.enabled);
    actions_.insert(node.id, menu->menuAction());
    addItems(menu, node.items);
  }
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
        actions_.insert(node.id, submenu->menuAction());
        addItems(submenu, node.items);
        break;
      }
      case ItemKind::Item:
      case ItemKind::Check: {
        QAction* action = menu->addAction(node.text);
        action->setEnabled(node.enabled);
        action->setCheckable(node.kind == ItemKind::Check);
        action->setChecked(node.checked);
        if (!node.accelerator.isEmpty()) action->setShortcut(shortcutOf(node.accelerator));
        const QString id = node.id;
        QObject::connect(action, &QAction::triggered, action, [this, id] {
          events_.emitEvent(QStringLiteral("menu:activated"),
                            QJsonObject{{QStringLiteral("id"), id}});
        });
        actions_.insert(id, action);
        break;
      }
    }
  }
}

}  // namespace kovani::menu
