/*
 * Carries out store_read and store_write for the page. attach registers both commands; each
 * handler reads the current store directory on the calling thread, then runInPool runs the static
 * read or write on the service's own pool of four workers. The answer comes back to the calling
 * thread through a QFutureWatcher, which resolves or rejects the reply there. read and write check
 * the name before the directory and both before touching the disk, so a bad name is reported even
 * when the directory is unknown.
 */
#include "store/store_files_service.h"

#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "store/atomic_store.h"
#include "store/desk_store_name.h"

namespace kovani::store {

namespace {
const QString kBadName = QStringLiteral("store_bad_name");
const QString kNoDirectory = QStringLiteral("store_no_dir");
const QString kIo = QStringLiteral("store_io");
}  // namespace

StoreFilesService::StoreFilesService(std::function<QString()> directory)
    : directory_(std::move(directory)) {
  workers_.setMaxThreadCount(4);
}

// Blocks until queued file work ends, so no worker is still running when the pool member is
// destroyed.
StoreFilesService::~StoreFilesService() { workers_.waitForDone(); }

StoreFilesService::Answer StoreFilesService::read(const QString& directory, const QString& name) {
  if (!isDeskStoreFileName(name)) return {QJsonValue::Null, kBadName};
  if (directory.isEmpty()) return {QJsonValue::Null, kNoDirectory};
  bool missing = false;
  const std::optional<QString> text = readUtf8File(QDir(directory).filePath(name), &missing);
  if (text) return {*text, {}};
  // A missing file or folder resolves to null instead of rejecting, so a first run with no saved
  // desk is not an error.
  if (missing) return {QJsonValue::Null, {}};
  return {QJsonValue::Null, kIo};
}

StoreFilesService::Answer StoreFilesService::write(const QString& directory, const QString& name,
                                                   const QString& contents) {
  if (!isDeskStoreFileName(name)) return {QJsonValue::Null, kBadName};
  if (directory.isEmpty()) return {QJsonValue::Null, kNoDirectory};
  if (!atomicReplace(directory, name, contents.toUtf8())) return {QJsonValue::Null, kIo};
  return {QJsonValue::Null, {}};
}

void StoreFilesService::attach(bridge::CommandRegistry& registry) {
  const bridge::ArgSpec name{QStringLiteral("name"), bridge::ArgType::String};
  registry.add(QStringLiteral("store_read"), {name},
               [this](const QJsonObject& args, const bridge::ReplyHandle& reply) {
                 const QString file = args.value(QStringLiteral("name")).toString();
                 // Asked on each command, so a directory that becomes known later is used from the
                 // next command on.
                 const QString directory = directory_();
                 runInPool([directory, file] { return read(directory, file); }, reply);
               });
  registry.add(
      QStringLiteral("store_write"), {name, {QStringLiteral("contents"), bridge::ArgType::String}},
      [this](const QJsonObject& args, const bridge::ReplyHandle& reply) {
        const QString file = args.value(QStringLiteral("name")).toString();
        const QString contents = args.value(QStringLiteral("contents")).toString();
        const QString directory = directory_();
        runInPool([directory, file, contents] { return write(directory, file, contents); }, reply);
      });
}

void StoreFilesService::runInPool(std::function<Answer()> work, const bridge::ReplyHandle& reply) {
  // The reply stays on this (the window's) thread; the worker only computes the answer.
  auto* watcher = new QFutureWatcher<Answer>();
  // With the watcher as context, the lambda runs on the watcher's thread, not on the worker that
  // finished the work.
  QObject::connect(watcher, &QFutureWatcher<Answer>::finished, watcher, [watcher, reply] {
    const QFuture<Answer> future = watcher->future();
    if (future.isCanceled() || future.resultCount() == 0) {
      reply->reject(kIo);  // the worker did not run to its end
    } else if (const Answer answer = future.result(); !answer.error.isEmpty()) {
      reply->reject(answer.error);
    } else {
      reply->resolve(answer.value);
    }
    watcher->deleteLater();
  });
  watcher->setFuture(QtConcurrent::run(&workers_, std::move(work)));
}

}  // namespace kovani::store
