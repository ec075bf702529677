#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include "bridge/command_registry.h"

namespace kovani::kv {

// Key-value store files in the store directory (the preferences use "kovani-prefs.json").
// Values live in memory after the first access and reach the disk only on `kv.save`.
//
// Operations: kv.load {name} → all entries; kv.get {name, key} → value or null;
// kv.set {name, key, value}; kv.delete {name, key} → whether it existed; kv.save {name}.
// Errors: "out_of_scope" for a name that is not a plain store file name, "io" when the file
// cannot be written. A missing or malformed file reads as empty.
class KvService {
 public:
  explicit KvService(QString directory);
  void attach(bridge::CommandRegistry& registry);

 private:
  QJsonObject& entries(const QString& name);
  bool save(const QString& name);

  QString directory_;
  QHash<QString, QJsonObject> files_;
};

}  // namespace kovani::kv
