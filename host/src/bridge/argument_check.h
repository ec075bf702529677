#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace kovani::bridge {

enum class ArgType { String, Number, Integer, Boolean, Object, Array, Any };

// One named argument of a command or shell operation.
struct ArgSpec {
  QString name;
  ArgType type;
  bool required = true;   // a missing optional argument is allowed
  bool nullable = false;  // null is accepted in place of a value
};

// Checks the argument object of a call before the command runs. Answers nullopt when `args`
// fits `specs`, else a text naming the argument and the command, e.g.
// "invalid args `name` for command `store_read`: missing required key". Members not named in
// `specs` are ignored. An absent argument object (null or undefined) counts as {}.
std::optional<QString> checkArguments(const QString& command, const QList<ArgSpec>& specs,
                                      const QJsonValue& args);

}  // namespace kovani::bridge
