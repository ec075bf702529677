#include "bridge/bridge_script.h"

#include <QFile>

namespace kovani::bridge {

namespace {
QString resourceText(const QString& path) {
  QFile file(path);
  // Both files are compiled into the program; a missing one is a broken build.
  if (!file.open(QIODevice::ReadOnly)) qFatal("missing built-in resource %s", qPrintable(path));
  return QString::fromUtf8(file.readAll());
}
}  // namespace

QString bridgeBootstrapSource() {
  return QStringLiteral("(function () {\n") +
         resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QStringLiteral("\n") +
         resourceText(QStringLiteral(":/kovani/bootstrap.js")) + QStringLiteral("\n})();\n");
}

}  // namespace kovani::bridge
