/*
 * Implements the one-shot Reply and the registry, which checks permission, presence and arguments
 * before it hands a call to its handler.
 */
#include "bridge/command_registry.h"

#include "bridge/permissions.h"

namespace kovani::bridge {

Reply::Reply(Sink sink) : sink_(std::move(sink)) {}

Reply::~Reply() {
  // A reply destroyed without completion still reaches its sink, so the waiting caller gets a
  // rejection.
  if (!completed_) reject(QStringLiteral("dropped"));
}

void Reply::resolve(const QJsonValue& value) {
  if (completed_) return;
  completed_ = true;
  sink_(true, value);
}

void Reply::reject(const QString& error) {
  if (completed_) return;
  completed_ = true;
  sink_(false, error);
}

void CommandRegistry::add(const QString& name, QList<ArgSpec> args, Handler handler) {
  Q_ASSERT_X(isPermittedCommand(name), "CommandRegistry::add",
             "name is not on the permission list");
  // With assertions off, a name off the list is silently left unregistered.
  if (!isPermittedCommand(name)) return;
  entries_.insert(name, Entry{std::move(args), std::move(handler)});
}

void CommandRegistry::dispatch(const QString& name, const QJsonValue& args,
                               const ReplyHandle& reply) const {
  const auto entry = entries_.constFind(name);
  if (!isPermittedCommand(name) || entry == entries_.constEnd()) {
    reply->reject(QStringLiteral("unknown_command"));
    return;
  }
  if (auto problem = checkArguments(name, entry->args, args)) {
    reply->reject(*problem);
    return;
  }
  // Handlers always get an object: null or absent args become {} through toObject.
  entry->handler(args.toObject(), reply);
}

}  // namespace kovani::bridge
