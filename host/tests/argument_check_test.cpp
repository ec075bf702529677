/*
 * Tests checkArguments, which validates a command's JSON arguments against a list of specs. It
 * returns an error text naming the argument and the command, or nothing when the arguments pass.
 * The table covers optional and nullable keys, extra keys, wrong types, null values and non-object
 * arguments. A second test covers commands that take no arguments.
 */
#include "bridge/argument_check.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "qstring_printer.h"

using kovani::bridge::ArgSpec;
using kovani::bridge::ArgType;
using kovani::bridge::checkArguments;

namespace {
// Wraps the text in an array so that bare scalars such as null or "name" parse as well as objects,
// then takes the single element.
QJsonValue json(const char* text) {
  return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}
}  // namespace

TEST(ArgumentCheck, NamesTheArgumentAndTheCommand) {
  // The third field false lets limit and body be absent; body's fourth field also lets it be null,
  // as the second case shows.
  const QList<ArgSpec> specs = {{"name", ArgType::String},
                                {"contents", ArgType::String},
                                {"limit", ArgType::Integer, false},
                                {"body", ArgType::String, false, true}};
  struct Case {
    const char* args;
    const char* error;  // nullptr: accepted
  };
  // Extra keys are ignored. Null arguments act like an empty object, so the first required key,
  // name, is reported missing. A string or an array is refused as not being an object.
  const Case cases[] = {
      {R"({"name":"a","contents":"b"})", nullptr},
      {R"({"name":"a","contents":"b","limit":3,"body":null,"extra":1})", nullptr},
      {R"({"contents":"b"})",
       "invalid args `name` for command `store_write`: missing required key"},
      {R"({"name":1,"contents":"b"})",
       "invalid args `name` for command `store_write`: expected a string"},
      {R"({"name":null,"contents":"b"})",
       "invalid args `name` for command `store_write`: expected a string, got null"},
      {R"({"name":"a","contents":"b","limit":2.5})",
       "invalid args `limit` for command `store_write`: expected an integer"},
      {R"({"name":"a","contents":"b","body":7})",
       "invalid args `body` for command `store_write`: expected a string"},
      {R"("name")", "invalid args for command `store_write`: expected an object of arguments"},
      {R"([1,2])", "invalid args for command `store_write`: expected an object of arguments"},
      {"null", "invalid args `name` for command `store_write`: missing required key"},
  };
  for (const Case& c : cases) {
    const auto error = checkArguments("store_write", specs, json(c.args));
    if (c.error == nullptr) {
      EXPECT_FALSE(error.has_value()) << c.args << " → " << error.value_or("").toStdString();
    } else {
      ASSERT_TRUE(error.has_value()) << c.args;
      EXPECT_EQ(*error, QString::fromUtf8(c.error)) << c.args;
    }
  }
}

TEST(ArgumentCheck, NoArgumentsNeededAcceptsAbsentObject) {
  // Undefined and null both mean no arguments and pass an empty spec list; a number is refused.
  EXPECT_FALSE(checkArguments("window.title", {}, QJsonValue(QJsonValue::Undefined)));
  EXPECT_FALSE(checkArguments("window.title", {}, QJsonValue(QJsonValue::Null)));
  EXPECT_TRUE(checkArguments("window.title", {}, QJsonValue(3)));
}
