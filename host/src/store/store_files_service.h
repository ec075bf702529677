#pragma once

#include <QJsonValue>
#include <QString>
#include <QThreadPool>
#include <functional>

#include "bridge/command_registry.h"

namespace kovani::store {

// The desk store files: whole-file reads and atomic whole-file writes in the store directory.
//
// store_read {name} → the file's text, or null when it (or the folder) does not exist;
// store_write {name, contents} → null once the file holds exactly `contents` (UTF-8).
// Rejections: "store_bad_name" (not a desk store file name), "store_no_dir" (the store
// directory is unknown), "store_io" (any read or write failure, text that is not UTF-8, a
// failed worker). The file work runs on a pool of blocking workers, never on the window's
// thread; a failed write leaves the old file as it was.
class StoreFilesService {
 public:
  // `directory` is asked for on every call; an empty answer means it is unknown.
  explicit StoreFilesService(std::function<QString()> directory);
  ~StoreFilesService();
  void attach(bridge::CommandRegistry& registry);

  // What one command answers: a value, or a rejection code.
  struct Answer {
    QJsonValue value;
    QString error;  // empty on success
  };
  static Answer read(const QString& directory, const QString& name);
  static Answer write(const QString& directory, const QString& name, const QString& contents);

 private:
  void runInPool(std::function<Answer()> work, const bridge::ReplyHandle& reply);

  std::function<QString()> directory_;
  QThreadPool workers_;
};

}  // namespace kovani::store
