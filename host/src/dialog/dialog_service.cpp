/*
 * Shows native save and message dialogs for the page and answers each call when the dialog closes.
 * saveDialogFilters turns the page's filter list into Qt name-filter strings. showSave opens a
 * save dialog and records the chosen path in the shared PickedPaths before it answers, and
 * showMessage opens an information or question box. Dialogs are opened without blocking through
 * open() and delete themselves on close, while the reply handle captured in their connections
 * keeps the call pending until then.
 */
#include "dialog/dialog_service.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QRegularExpression>

#include "config/app_config.h"

namespace kovani::dialog {

using bridge::ArgSpec;
using bridge::ArgType;
using bridge::ReplyHandle;

std::optional<QStringList> saveDialogFilters(const QJsonValue& filters) {
  static const QRegularExpression extensionPattern(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
  QStringList out;
  // An empty filters array gives an empty list, which showSave accepts as no filters.
  for (const QJsonValue& filter : filters.toArray()) {
    const QString name = filter.toObject().value(QStringLiteral("name")).toString();
    const QJsonArray extensions = filter.toObject().value(QStringLiteral("extensions")).toArray();
    // Parentheses and newlines are refused in names because the result is built as "name (globs)".
    if (!filter.isObject() || name.isEmpty() ||
        name.contains(QRegularExpression(QStringLiteral("[()\\n]"))) || extensions.isEmpty()) {
      return std::nullopt;
    }
    QStringList globs;
    for (const QJsonValue& extension : extensions) {
      // Extensions must be 1 to 16 ASCII letters or digits, so no wildcard or dot reaches the
      // glob; a non-string reads as empty and fails.
      if (!extensionPattern.match(extension.toString()).hasMatch()) return std::nullopt;
      globs << QStringLiteral("*.") + extension.toString();
    }
    // E.g. {name: "Text", extensions: ["txt", "md"]} becomes "Text (*.txt *.md)".
    out << QStringLiteral("%1 (%2)").arg(name, globs.join(QLatin1Char(' ')));
  }
  return out;
}

DialogService::DialogService(QWidget* window, fs::PickedPaths& picked)
    : window_(window), picked_(picked) {}

void DialogService::attach(bridge::CommandRegistry& registry) {
  const ArgSpec title{QStringLiteral("title"), ArgType::String, false, true};
  const ArgSpec message{QStringLiteral("message"), ArgType::String};
  registry.add(
      QStringLiteral("dialog.save"),
      {title,
       {QStringLiteral("defaultPath"), ArgType::String, false, true},
       {QStringLiteral("filters"), ArgType::Array}},
      [this](const QJsonObject& args, const ReplyHandle& reply) { showSave(args, reply); });
  registry.add(QStringLiteral("dialog.message"), {title, message},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 showMessage(args, reply, false);
               });
  registry.add(QStringLiteral("dialog.confirm"), {title, message},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 showMessage(args, reply, true);
               });
}

void DialogService::showSave(const QJsonObject& args, const ReplyHandle& reply) {
  const auto filters = saveDialogFilters(args.value(QStringLiteral("filters")));
  if (!filters) {
    reply->reject(QStringLiteral(
        "invalid args `filters` for command `dialog.save`: expected [{name, extensions}] "
        "with plain extensions"));
    return;
  }
  auto* dialog = new QFileDialog(window_, args.value(QStringLiteral("title")).toString());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (!filters->isEmpty()) dialog->setNameFilters(*filters);
  const QString defaultPath = args.value(QStringLiteral("defaultPath")).toString();
  if (!defaultPath.isEmpty()) dialog->selectFile(defaultPath);
  if (!filters->isEmpty()) {
    // Add the filter's extension when the writer typed a name without one.
    const QString first = filters->first();
    // From "Text (*.txt *.md)", the text after the first "*." is "txt *.md)", its first
    // space-separated part is "txt", and removing ")" covers a lone extension such as "txt)".
    const qsizetype star = first.indexOf(QStringLiteral("*."));
    dialog->setDefaultSuffix(
        first.mid(star + 2).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(')')));
  }
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [this, reply](const QString& path) {
    // The path is remembered before the reply resolves, so it is already in the picked set when
    // the page receives it.
    picked_.remember(path);
    reply->resolve(path);
  });
  // Cancelling resolves with null rather than rejecting.
  QObject::connect(dialog, &QDialog::rejected, dialog,
                   [reply] { reply->resolve(QJsonValue::Null); });
  dialog->open();
}

void DialogService::showMessage(const QJsonObject& args, const ReplyHandle& reply, bool confirm) {
  QString title = args.value(QStringLiteral("title")).toString();
  if (title.isEmpty()) title = QString::fromUtf8(config::kProductName);
  auto* box =
      new QMessageBox(confirm ? QMessageBox::Question : QMessageBox::Information, title,
                      args.value(QStringLiteral("message")).toString(),
                      confirm ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Plain text keeps messages from the page from being read as rich text.
  box->setTextFormat(Qt::PlainText);
  QObject::connect(box, &QMessageBox::finished, box, [box, reply, confirm](int) {
    // Any close other than by Ok, Escape included, counts as not accepted; a plain message box
    // resolves null whatever was clicked.
    const bool accepted = box->clickedButton() == box->button(QMessageBox::Ok);
    reply->resolve(confirm ? QJsonValue(accepted) : QJsonValue(QJsonValue::Null));
  });
  box->open();
}

}  // namespace kovani::dialog
