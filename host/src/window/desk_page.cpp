/*
 * Keeps the desk's web page on its home origin, shows its alert and confirm boxes as native
 * dialogs, and refuses new windows and prompt().
 */
#include "window/desk_page.h"

#include <QMessageBox>
#include <QWebEngineView>

#include "config/app_config.h"

namespace kovani::window {

DeskPage::DeskPage(QWebEngineProfile* profile, QUrl home, QObject* parent)
    : QWebEnginePage(profile, parent), home_(std::move(home)) {}

bool DeskPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  return url.scheme() == home_.scheme() && url.host() == home_.host() && url.port() == home_.port();
}

QWebEnginePage* DeskPage::createWindow(WebWindowType) { return nullptr; }

void DeskPage::javaScriptAlert(const QUrl&, const QString& message) {
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(config::kProductName), message,
                  QMessageBox::Ok, QWebEngineView::forPage(this));
  // Plain text, so markup in the page's message is shown as written.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool DeskPage::javaScriptConfirm(const QUrl&, const QString& message) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(config::kProductName), message,
                  QMessageBox::Ok | QMessageBox::Cancel, QWebEngineView::forPage(this));
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Ok;
}

bool DeskPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
  return false;  // the desk has no use for prompt(); refuse it like a cancelled box
}

}  // namespace kovani::window
