#pragma once

#include <QPointer>

#include "bridge/command_registry.h"
#include "window/main_window.h"

namespace kovani::window {

// Window operations of the page, all on window `main`; sizes and positions in physical pixels.
// window.innerSize → {width, height}; window.outerPosition → {x, y}; window.scaleFactor →
// number; window.availableMonitors → [{name, x, y, width, height, scaleFactor}];
// window.state → {maximized, minimized, fullscreen, focused, visible}; window.title → text;
// window.theme → "light" | "dark"; window.setSize {width, height}; window.setPosition {x, y};
// window.destroy; window.toggleMaximize. Rejects "out_of_range" for sizes that are not
// positive or positions beyond any screen's reach.
class WindowService {
 public:
  explicit WindowService(MainWindow* window);
  void attach(bridge::CommandRegistry& registry);

 private:
  QPointer<MainWindow> window_;
};

}  // namespace kovani::window
