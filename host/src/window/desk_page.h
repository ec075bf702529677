#pragma once

#include <QWebEnginePage>

namespace kovani::window {

// The web page of window `main`. It stays on the interface's own origin (navigation elsewhere
// is refused; external links go through the opener), opens no second window, and shows the
// page's alert and confirm as native message boxes.
class DeskPage : public QWebEnginePage {
  Q_OBJECT
 public:
  DeskPage(QWebEngineProfile* profile, QUrl home, QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                        const QString& defaultValue, QString* result) override;

 private:
  QUrl home_;
};

}  // namespace kovani::window
