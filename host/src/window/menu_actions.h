#pragma once

#include "menu/window_actions.h"
#include "window/main_window.h"

namespace kovani::window {

// What the menu's predefined items do to `window`: editing through its web view's page
// actions, quit as its close button (the page's close flow runs), minimize, toggle maximize,
// and a modal about box. The actions do nothing once the window is gone.
menu::WindowActions menuActionsFor(MainWindow* window);

}  // namespace kovani::window
