/*
 * Builds the closures that the menu's predefined items run against the main window. Each closure
 * captures a QPointer rather than the raw pointer, so it does nothing once the window has been
 * deleted.
 */
#include "window/menu_actions.h"

#include <QMessageBox>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace kovani::window {

namespace {

// Maps each menu edit action to the matching web page action; any value not listed gives
// NoWebAction.
QWebEnginePage::WebAction pageActionOf(menu::EditAction action) {
  switch (action) {
    case menu::EditAction::Undo:
      return QWebEnginePage::Undo;
    case menu::EditAction::Redo:
      return QWebEnginePage::Redo;
    case menu::EditAction::Cut:
      return QWebEnginePage::Cut;
    case menu::EditAction::Copy:
      return QWebEnginePage::Copy;
    case menu::EditAction::Paste:
      return QWebEnginePage::Paste;
    case menu::EditAction::SelectAll:
      return QWebEnginePage::SelectAll;
  }
  return QWebEnginePage::NoWebAction;
}

}  // namespace

menu::WindowActions menuActionsFor(MainWindow* window) {
  const QPointer<MainWindow> target(window);
  menu::WindowActions actions;
  actions.edit = [target](menu::EditAction action) {
    if (target) target->view()->triggerPageAction(pageActionOf(action));
  };
  actions.close = [target] {
    // Goes through closeEvent, so the page's close flow runs just as for the title-bar button.
    if (target) target->close();
  };
  actions.minimize = [target] {
    if (target) target->showMinimized();
  };
  actions.toggleMaximize = [target] {
    if (!target) return;
    if (target->isMaximized())
      target->showNormal();
    else
      target->showMaximized();
  };
  actions.showAbout = [target](const QString& title, const QString& text) {
    if (target) QMessageBox::about(target, title, text);
  };
  return actions;
}

}  // namespace kovani::window
