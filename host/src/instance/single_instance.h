#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace kovani::instance {

// Keeps one running copy per application identifier and user. The first copy listens on a
// local socket; a later launch connects, hands over its arguments and working directory, and
// exits without a window.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(QObject* parent = nullptr);

  // Becomes the running copy (answers true), or hands `arguments` (without the program path)
  // and `workingDirectory` to the copy that already runs (answers false). A socket left by a
  // copy that crashed is removed first.
  bool becomePrimary(const QStringList& arguments, const QString& workingDirectory);

  // Stops listening, so that a program started now becomes the running copy (restart).
  void release();

  // The local socket name for an application identifier and a user's home folder.
  static QString socketName(const QString& applicationId, const QString& homePath);

 signals:
  void secondLaunch(const QStringList& arguments, const QString& workingDirectory);

 private:
  void acceptConnection();
  QString name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace kovani::instance
