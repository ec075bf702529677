#pragma once

#include <QSet>
#include <QString>

namespace kovani::fs {

// Paths the writer picked in a save dialog during this run: the only files the page may
// write. Paths are compared in their cleaned absolute form.
class PickedPaths {
 public:
  void remember(const QString& path);
  bool contains(const QString& path) const;

 private:
  static QString normalised(const QString& path);
  QSet<QString> paths_;
};

}  // namespace kovani::fs
