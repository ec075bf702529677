#include "bridge/permissions.h"

#include <QSet>

#include "config/app_config.h"

namespace kovani::bridge {

namespace {

QSet<QString> permittedCommands() {
  QSet<QString> permitted = {
      // Host commands: the session token vault and the desk store files.
      QStringLiteral("token_get"),
      QStringLiteral("token_set"),
      QStringLiteral("token_clear"),
      QStringLiteral("store_read"),
      QStringLiteral("store_write"),
      // Window `main`.
      QStringLiteral("window.innerSize"),
      QStringLiteral("window.outerPosition"),
      QStringLiteral("window.scaleFactor"),
      QStringLiteral("window.availableMonitors"),
      QStringLiteral("window.state"),
      QStringLiteral("window.title"),
      QStringLiteral("window.theme"),
      QStringLiteral("window.setSize"),
      QStringLiteral("window.setPosition"),
      QStringLiteral("window.destroy"),
      QStringLiteral("window.toggleMaximize"),
      // Key-value store files in the store directory.
      QStringLiteral("kv.load"),
      QStringLiteral("kv.get"),
      QStringLiteral("kv.set"),
      QStringLiteral("kv.delete"),
      QStringLiteral("kv.save"),
      // HTTP client, scoped to the service origin.
      QStringLiteral("http.send"),
      QStringLiteral("http.cancel"),
      // Opener, scoped to three folders of the service origin.
      QStringLiteral("opener.open"),
      // Dialogs and the file writer, scoped to paths picked in a save dialog.
      QStringLiteral("dialog.save"),
      QStringLiteral("dialog.message"),
      QStringLiteral("dialog.confirm"),
      QStringLiteral("fs.writeFile"),
      // Deep links, process, menu, app.
      QStringLiteral("deepLink.current"),
      QStringLiteral("process.restart"),
      QStringLiteral("menu.set"),
      QStringLiteral("menu.update"),
      QStringLiteral("menu.patch"),
      QStringLiteral("app.info"),
  };
  // Test hooks that read back and drive the native menu. A shipped page has no use for
  // choosing menu items on the writer's behalf, so only development builds carry them.
  if (config::kDevelopmentBuild) {
    permitted.insert(QStringLiteral("menu.describe"));
    permitted.insert(QStringLiteral("menu.trigger"));
  }
  return permitted;
}

}  // namespace

bool isPermittedCommand(const QString& name) {
  static const QSet<QString> permitted = permittedCommands();
  return permitted.contains(name);
}

}  // namespace kovani::bridge
