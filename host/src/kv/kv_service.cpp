/*
 * Keeps one in-memory JSON object per store file name in files_. entries fills it from disk on
 * first use, and only save writes it back. Each kv command is wrapped by scoped, which rejects
 * names failing isStoreFileName before entries or save can reach the disk. The operations then
 * read or change the cached object.
 */
#include "kv/kv_service.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include "store/store_directory.h"

namespace kovani::kv {

using bridge::ArgSpec;
using bridge::ArgType;
using bridge::ReplyHandle;

KvService::KvService(QString directory) : directory_(std::move(directory)) {}

// Returns a reference into files_. A missing, unreadable or non-object file caches an empty
// object, and later changes on disk are never read again.
QJsonObject& KvService::entries(const QString& name) {
  auto it = files_.find(name);
  if (it != files_.end()) return it.value();
  QJsonObject loaded;
  QFile file(QDir(directory_).filePath(name));
  if (file.open(QIODevice::ReadOnly)) {
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isObject()) loaded = document.object();
  }
  return files_.insert(name, loaded).value();
}

bool KvService::save(const QString& name) {
  // The directory is created on the first save. QSaveFile writes beside the target, and commit
  // replaces the target only when writing succeeded.
  if (!QDir().mkpath(directory_)) return false;
  QSaveFile file(QDir(directory_).filePath(name));
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Because this goes through entries, saving a name that was never loaded rewrites its disk
  // contents, or writes {} when the file was missing or malformed.
  file.write(QJsonDocument(entries(name)).toJson(QJsonDocument::Compact));
  return file.commit();
}

void KvService::attach(bridge::CommandRegistry& registry) {
  const ArgSpec name{QStringLiteral("name"), ArgType::String};
  const ArgSpec key{QStringLiteral("key"), ArgType::String};
  // Every operation first checks the file name; the rest runs only for a store file.
  auto scoped = [this](auto operation) {
    return [this, operation](const QJsonObject& args, const ReplyHandle& reply) {
      const QString file = args.value(QStringLiteral("name")).toString();
      if (!store::isStoreFileName(file)) {
        reply->reject(QStringLiteral("out_of_scope"));
        return;
      }
      operation(file, args, reply);
    };
  };

  registry.add(QStringLiteral("kv.load"), {name},
               scoped([this](const QString& file, const QJsonObject&, const ReplyHandle& reply) {
                 reply->resolve(entries(file));
               }));
  registry.add(
      QStringLiteral("kv.get"), {name, key},
      scoped([this](const QString& file, const QJsonObject& args, const ReplyHandle& reply) {
        const QJsonValue value = entries(file).value(args.value(QStringLiteral("key")).toString());
        // A missing key answers null, so the page cannot tell it from a stored null.
        reply->resolve(value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
      }));
  registry.add(
      QStringLiteral("kv.set"), {name, key, {QStringLiteral("value"), ArgType::Any, true, true}},
      scoped([this](const QString& file, const QJsonObject& args, const ReplyHandle& reply) {
        // The change stays in memory until kv.save. If value is absent it is undefined, and
        // inserting undefined removes the key.
        entries(file).insert(args.value(QStringLiteral("key")).toString(),
                             args.value(QStringLiteral("value")));
        reply->resolve();
      }));
  registry.add(
      QStringLiteral("kv.delete"), {name, key},
      scoped([this](const QString& file, const QJsonObject& args, const ReplyHandle& reply) {
        QJsonObject& object = entries(file);
        const QString k = args.value(QStringLiteral("key")).toString();
        const bool existed = object.contains(k);
        object.remove(k);
        // Resolves false for a key that was not there; the remove is then a no-op.
        reply->resolve(existed);
      }));
  registry.add(QStringLiteral("kv.save"), {name},
               scoped([this](const QString& file, const QJsonObject&, const ReplyHandle& reply) {
                 if (save(file))
                   reply->resolve();
                 else
                   reply->reject(QStringLiteral("io"));
               }));
}

}  // namespace kovani::kv
