#include "store/store_directory.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include "config/app_config.h"

namespace kovani::store {

QString storeDirectory() {
  // GenericDataLocation is the XDG data home on Linux and Application Support on macOS; on
  // Windows it is the local folder, so the roaming one is asked for there.
#ifdef Q_OS_WIN
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir roaming(base);
  roaming.cdUp();  // AppDataLocation ends in the organisation/application folders
  while (!roaming.isRoot() &&
         roaming.dirName().compare(QStringLiteral("Roaming"), Qt::CaseInsensitive) != 0) {
    roaming.cdUp();
  }
  const QString root = roaming.absolutePath();
#else
  const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
  if (root.isEmpty()) return {};
  return QDir(root).filePath(QString::fromUtf8(config::kApplicationId));
}

bool isStoreFileName(const QString& name) {
  static const QRegularExpression pattern(
      QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,122}\\.json$"));
  return pattern.match(name).hasMatch();
}

}  // namespace kovani::store
