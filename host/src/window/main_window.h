#pragma once

#include <QMainWindow>

#include "bridge/host_bridge.h"

class QWebEngineView;

namespace kovani::window {

// Window `main`: the one window of the program, holding the web view. Its close request is
// held back and handed to the page while the page listens for it; the page then saves its
// work and destroys the window, which ends the program.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(bridge::EventEmitter& events, QWidget* parent = nullptr);

  QWebEngineView* view() const { return view_; }

  // Shows the window at its creation size, centred on the primary screen.
  void showCentred();

  // Un-minimizes, shows and focuses the window, in that order (a second launch).
  void bringForward();

  // Closes the window for good, without asking the page again.
  void destroyWindow();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bridge::EventEmitter& events_;
  QWebEngineView* view_;
  bool destroying_ = false;
};

}  // namespace kovani::window
