/*
 * Validates a command's argument object against its ArgSpec list before the command runs.
 * checkArguments walks the specs in order and reports the first that fails, with hasType making
 * the type test and expectedName giving the wording of the message.
 */
#include "bridge/argument_check.h"

#include <QJsonObject>
#include <cmath>

namespace kovani::bridge {

namespace {

const char* expectedName(ArgType type) {
  switch (type) {
    case ArgType::String:
      return "a string";
    case ArgType::Number:
      return "a number";
    case ArgType::Integer:
      return "an integer";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::Object:
      return "an object";
    case ArgType::Array:
      return "an array";
    case ArgType::Any:
      return "a value";
  }
  // Reached only for a value outside the enumerators, since the switch covers each one.
  return "a value";
}

bool hasType(const QJsonValue& value, ArgType type) {
  switch (type) {
    case ArgType::String:
      return value.isString();
    case ArgType::Number:
      return value.isDouble() && std::isfinite(value.toDouble());
    case ArgType::Integer: {
      if (!value.isDouble()) return false;
      const double number = value.toDouble();
      // 9007199254740991 is 2^53 − 1, the largest integer a double holds exactly, so 3.0 passes
      // while 3.5 and 1e16 fail.
      return std::isfinite(number) && std::trunc(number) == number &&
             std::fabs(number) <= 9007199254740991.0;
    }
    case ArgType::Boolean:
      return value.isBool();
    case ArgType::Object:
      return value.isObject();
    case ArgType::Array:
      return value.isArray();
    case ArgType::Any:
      return !value.isUndefined();
  }
  return false;
}

}  // namespace

std::optional<QString> checkArguments(const QString& command, const QList<ArgSpec>& specs,
                                      const QJsonValue& args) {
  // Strings, numbers, booleans and arrays are refused outright; null or undefined become an empty
  // object through toObject, so then only required specs can fail.
  if (!args.isObject() && !args.isNull() && !args.isUndefined()) {
    return QStringLiteral("invalid args for command `%1`: expected an object of arguments")
        .arg(command);
  }
  const QJsonObject object = args.toObject();
  for (const ArgSpec& spec : specs) {
    const QJsonValue value = object.value(spec.name);
    QString problem;
    if (value.isUndefined()) {
      if (!spec.required) continue;
      problem = QStringLiteral("missing required key");
    } else if (value.isNull()) {
      // Null is accepted when the spec is nullable or optional, so only a required, non-nullable
      // argument reports "got null".
      if (spec.nullable || !spec.required) continue;
      problem = QStringLiteral("expected %1, got null").arg(QLatin1String(expectedName(spec.type)));
    } else if (!hasType(value, spec.type)) {
      problem = QStringLiteral("expected %1").arg(QLatin1String(expectedName(spec.type)));
    } else {
      continue;
    }
    // Only the first failing spec, in list order, is reported.
    return QStringLiteral("invalid args `%1` for command `%2`: %3")
        .arg(spec.name, command, problem);
  }
  return std::nullopt;
}

}  // namespace kovani::bridge
