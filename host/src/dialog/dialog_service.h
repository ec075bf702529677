#pragma once

#include <QPointer>
#include <QWidget>

#include "bridge/command_registry.h"
#include "fs/picked_paths.h"

namespace kovani::dialog {

// Native dialogs for the page, all window-modal and non-blocking.
//
// dialog.save {title?, defaultPath?, filters: [{name, extensions: [..]}]} → the chosen path,
//   or null when the writer cancels; a chosen path becomes writable through fs.writeFile.
// dialog.message {title?, message} → null once dismissed.
// dialog.confirm {title?, message} → true or false, the writer's choice.
class DialogService {
 public:
  DialogService(QWidget* window, fs::PickedPaths& picked);
  void attach(bridge::CommandRegistry& registry);

 private:
  void showSave(const QJsonObject& args, const bridge::ReplyHandle& reply);
  void showMessage(const QJsonObject& args, const bridge::ReplyHandle& reply, bool confirm);

  QPointer<QWidget> window_;
  fs::PickedPaths& picked_;
};

// The name filters of a save dialog: {name: "Word document", extensions: ["docx"]} gives
// "Word document (*.docx)". Answers nullopt when a filter is malformed.
std::optional<QStringList> saveDialogFilters(const QJsonValue& filters);

}  // namespace kovani::dialog
