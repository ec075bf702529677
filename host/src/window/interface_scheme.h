#pragma once

#include <QWebEngineUrlSchemeHandler>

#include "assets/asset_store.h"

namespace kovani::window {

// Registers the scheme that serves the embedded interface ("kovani-ui://app/…") as a secure
// scheme with host syntax. Must run before the QApplication is created.
void registerInterfaceScheme();

// Serves the embedded interface files: the path lookup of `resolveAssetPath`, the file's
// content type, and the content policy inserted into every HTML reply. Only GET requests to
// the interface host are answered.
class InterfaceSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  InterfaceSchemeHandler(const assets::AssetStore& files, QString policy,
                         QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const assets::AssetStore& files_;
  QString policy_;
};

}  // namespace kovani::window
