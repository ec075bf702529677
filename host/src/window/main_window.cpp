/*
 * Hosts the web view as the program's single window and reports its geometry and focus to the page
 * as events. Move and resize reports are in physical pixels: Qt's logical values multiplied by the
 * window's device pixel ratio. Every close goes through closeEvent. While the page listens for the
 * close request, the close is ignored and the event is sent instead. Only destroyWindow lets a
 * close through regardless, because it sets destroying_ first.
 */
#include "window/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QWebEngineView>

#include "config/app_config.h"

namespace kovani::window {

namespace {
constexpr QSize kCreationSize(1100, 760);
constexpr QSize kMinimumSize(720, 520);
}  // namespace

MainWindow::MainWindow(bridge::EventEmitter& events, QWidget* parent)
    : QMainWindow(parent), events_(events), view_(new QWebEngineView(this)) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QString::fromUtf8(config::kProductName));
  setCentralWidget(view_);
  setMinimumSize(kMinimumSize);
  resize(kCreationSize);
  setAcceptDrops(true);
}

void MainWindow::showCentred() {
  // Without a primary screen the window is shown wherever it already is.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // A rectangle of the window's size is centred on the screen's available area, the part not
    // reserved by the desktop, and the window is moved to its corner.
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  show();
  raise();
  activateWindow();
}

void MainWindow::bringForward() {
  // Only the minimized bit is cleared, so a window minimized from the maximized state comes back
  // maximized.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MainWindow::destroyWindow() {
  // Set before close() so that closeEvent accepts instead of asking the page again.
  destroying_ = true;
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  const QString closeRequested = QStringLiteral("window:close-requested");
  // With no listener the close is accepted at once, so a page that never subscribed can still be
  // closed.
  if (!destroying_ && events_.hasListener(closeRequested)) {
    event->ignore();
    events_.emitEvent(closeRequested, QJsonObject{});
    return;
  }
  event->accept();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Logical position times the ratio: a frame at (100, 50) with ratio 1.5 is reported as (150,
  // 75).
  const qreal scale = devicePixelRatioF();
  const QPoint position = frameGeometry().topLeft();
  events_.emitEvent(QStringLiteral("window:moved"),
                    QJsonObject{{QStringLiteral("x"), qRound(position.x() * scale)},
                                {QStringLiteral("y"), qRound(position.y() * scale)}});
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  const qreal scale = devicePixelRatioF();
  events_.emitEvent(QStringLiteral("window:resized"),
                    QJsonObject{{QStringLiteral("width"), qRound(width() * scale)},
                                {QStringLiteral("height"), qRound(height() * scale)}});
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Fires both when the window gains activation and when it loses it; the payload tells which.
  if (event->type() == QEvent::ActivationChange) {
    events_.emitEvent(QStringLiteral("window:focus"),
                      QJsonObject{{QStringLiteral("focused"), isActiveWindow()}});
  }
}

}  // namespace kovani::window
