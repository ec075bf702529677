#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "bridge/argument_check.h"

namespace kovani::bridge {

// The answer to one call from the page. It is completed exactly once; later completions are
// ignored, and a reply dropped without completion rejects with "dropped" so the page's promise
// never hangs.
class Reply {
 public:
  using Sink = std::function<void(bool ok, const QJsonValue& value)>;
  explicit Reply(Sink sink);
  ~Reply();
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  void resolve(const QJsonValue& value = QJsonValue::Null);
  // Rejects with a bare error code ("out_of_scope", "store_io", …) or a descriptive text.
  void reject(const QString& error);
  bool completed() const { return completed_; }

 private:
  Sink sink_;
  bool completed_ = false;
};
using ReplyHandle = std::shared_ptr<Reply>;

using Handler = std::function<void(const QJsonObject& args, const ReplyHandle& reply)>;

// Host commands and shell operations by name, with the arguments each takes.
class CommandRegistry {
 public:
  // Adds a handler. `name` must be on the permission list (checked; a name off the list is a
  // programming error and aborts in debug builds).
  void add(const QString& name, QList<ArgSpec> args, Handler handler);

  // Runs `name` with `args`. Refuses with "unknown_command" a name that is not permitted or
  // has no handler, and with the argument text when `args` do not fit, before anything runs.
  void dispatch(const QString& name, const QJsonValue& args, const ReplyHandle& reply) const;

 private:
  struct Entry {
    QList<ArgSpec> args;
    Handler handler;
  };
  QHash<QString, Entry> entries_;
};

}  // namespace kovani::bridge
