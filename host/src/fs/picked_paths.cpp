/*
 * Holds save-dialog paths in normalised form; a path counts as picked only when it is absolute and
 * normalises to a remembered one.
 */
#include "fs/picked_paths.h"

#include <QDir>
#include <QFileInfo>

namespace kovani::fs {

QString PickedPaths::normalised(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void PickedPaths::remember(const QString& path) { paths_.insert(normalised(path)); }

bool PickedPaths::contains(const QString& path) const {
  return QFileInfo(path).isAbsolute() && paths_.contains(normalised(path));
}

}  // namespace kovani::fs
