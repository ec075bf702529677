#pragma once

#include <QString>
#include <functional>

namespace kovani::menu {

// Editing actions of the web page in window `main`.
enum class EditAction { Undo, Redo, Cut, Copy, Paste, SelectAll };

// What the predefined menu items do to window `main`, handed in by the window's owner so that
// the menu needs no web engine. An empty function makes its items do nothing.
struct WindowActions {
  std::function<void(EditAction)> edit;  // the web view's own page action
  std::function<void()> close;           // as the window's close button: the page may hold it
  std::function<void()> minimize;
  std::function<void()> toggleMaximize;  // maximized ↔ normal
  // A modal about box; `text` is rich text whose parts are already escaped.
  std::function<void(const QString& title, const QString& text)> showAbout;
};

}  // namespace kovani::menu
