/*
 * Registers the page's window commands on a command registry; most of them act on the main window
 * through a QPointer. Sizes and positions cross the bridge in physical pixels. Readers multiply
 * Qt's logical values by the window's device pixel ratio, and setters divide by it. Commands that
 * need the window are wrapped so that, once the window is deleted, they reject "window_gone"
 * without running. Monitor listing and theme do not need the window and are registered without the
 * wrapper. Each command declares its argument types next to its name.
 */
#include "window/window_service.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>
#include <QScreen>
#include <QStyleHints>

namespace kovani::window {

using bridge::ArgType;
using bridge::ReplyHandle;

namespace {

// Coordinates beyond this are refused: no desktop is this large, and Qt misbehaves on them.
constexpr double kMaxCoordinate = 100000;

// Scales every field of a logical rectangle to physical pixels: with scale 2, (10, 20, 800, 600)
// becomes (20, 40, 1600, 1200).
QJsonObject rectObject(const QRect& rect, qreal scale) {
  return {{QStringLiteral("x"), qRound(rect.x() * scale)},
          {QStringLiteral("y"), qRound(rect.y() * scale)},
          {QStringLiteral("width"), qRound(rect.width() * scale)},
          {QStringLiteral("height"), qRound(rect.height() * scale)}};
}

// On Qt 6.5 or later, uses the platform colour scheme when it is dark or light; otherwise, or when
// the scheme is unknown, it compares palette lightness.
QString systemTheme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  if (QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark)
    return QStringLiteral("dark");
  if (QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Light)
    return QStringLiteral("light");
#endif
  // A window background darker than its text means a dark theme; equal lightness counts as light.
  const QPalette palette = QGuiApplication::palette();
  return palette.color(QPalette::Window).lightness() <
                 palette.color(QPalette::WindowText).lightness()
             ? QStringLiteral("dark")
             : QStringLiteral("light");
}

}  // namespace

WindowService::WindowService(MainWindow* window) : window_(window) {}

void WindowService::attach(bridge::CommandRegistry& registry) {
  // Every operation runs on the live window; after it is gone they reject "window_gone".
  auto onWindow = [this](auto operation) {
    // The window is checked on each call, not at registration, because the QPointer becomes null
    // once the window is deleted.
    return [this, operation](const QJsonObject& args, const ReplyHandle& reply) {
      if (!window_) {
        reply->reject(QStringLiteral("window_gone"));
        return;
      }
      operation(*window_, args, reply);
    };
  };

  registry.add(
      QStringLiteral("window.innerSize"), {},
      onWindow([](MainWindow& w, const QJsonObject&, const ReplyHandle& reply) {
        const qreal scale = w.devicePixelRatioF();
        reply->resolve(QJsonObject{{QStringLiteral("width"), qRound(w.width() * scale)},
                                   {QStringLiteral("height"), qRound(w.height() * scale)}});
      }));
  registry.add(QStringLiteral("window.outerPosition"), {},
               onWindow([](MainWindow& w, const QJsonObject&, const ReplyHandle& reply) {
                 const qreal scale = w.devicePixelRatioF();
                 const QPoint p = w.frameGeometry().topLeft();
                 reply->resolve(QJsonObject{{QStringLiteral("x"), qRound(p.x() * scale)},
                                            {QStringLiteral("y"), qRound(p.y() * scale)}});
               }));
  registry.add(QStringLiteral("window.scaleFactor"), {},
               onWindow([](MainWindow& w, const QJsonObject&, const ReplyHandle& reply) {
                 reply->resolve(w.devicePixelRatioF());
               }));
  registry.add(QStringLiteral("window.availableMonitors"), {},
               [](const QJsonObject&, const ReplyHandle& reply) {
                 QJsonArray monitors;
                 for (QScreen* screen : QGuiApplication::screens()) {
                   // Each screen is scaled by its own ratio, not the window's, so a screen 1920
                   // logical pixels wide at ratio 1.25 reports a width of 2400.
                   QJsonObject monitor = rectObject(screen->geometry(), screen->devicePixelRatio());
                   monitor.insert(QStringLiteral("name"), screen->name());
                   monitor.insert(QStringLiteral("scaleFactor"), screen->devicePixelRatio());
                   monitors.append(monitor);
                 }
                 reply->resolve(monitors);
               });
  registry.add(QStringLiteral("window.state"), {},
               onWindow([](MainWindow& w, const QJsonObject&, const ReplyHandle& reply) {
                 reply->resolve(QJsonObject{{QStringLiteral("maximized"), w.isMaximized()},
                                            {QStringLiteral("minimized"), w.isMinimized()},
                                            {QStringLiteral("fullscreen"), w.isFullScreen()},
                                            {QStringLiteral("focused"), w.isActiveWindow()},
                                            {QStringLiteral("visible"), w.isVisible()}});
               }));
  registry.add(QStringLiteral("window.title"), {},
               onWindow([](MainWindow& w, const QJsonObject&, const ReplyHandle& reply) {
                 reply->resolve(w.windowTitle());
               }));
  registry.add(QStringLiteral("window.theme"), {},
               [](const QJsonObject&, const ReplyHandle& reply) { reply->resolve(systemTheme()); });
  registry.add(
      QStringLiteral("window.setSize"),
      {{QStringLiteral("width"), ArgType::Number}, {QStringLiteral("height"), ArgType::Number}},
      onWindow([](MainWindow& w, const QJsonObject& args, const ReplyHandle& reply) {
        const double width = args.value(QStringLiteral("width")).toDouble();
        const double height = args.value(QStringLiteral("height")).toDouble();
        // Zero, negative and above-limit sizes are refused before the window is touched.
        if (width <= 0 || height <= 0 || width > kMaxCoordinate || height > kMaxCoordinate) {
          reply->reject(QStringLiteral("out_of_range"));
          return;
        }
        const qreal scale = w.devicePixelRatioF();
        // Physical to logical: 2200 × 1520 at ratio 2 becomes 1100 × 760, the creation size.
        w.resize(qRound(width / scale), qRound(height / scale));  // the minimum size still holds
        reply->resolve();
      }));
  registry.add(QStringLiteral("window.setPosition"),
               {{QStringLiteral("x"), ArgType::Number}, {QStringLiteral("y"), ArgType::Number}},
               onWindow([](MainWindow& w, const QJsonObject& args, const ReplyHandle& reply) {
                 const double x = args.value(QStringLiteral("x")).toDouble();
                 const double y = args.value(QStringLiteral("y")).toDouble();
                 // Negative positions are allowed, since screens left of or above the primary one
                 // have them; only magnitudes past the limit are refused.
                 if (std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate) {
                   reply->reject(QStringLiteral("out_of_range"));
                   return;
                 }
                 const qreal scale = w.devicePixelRatioF();
                 // Moves the frame's top-left corner, the same point that window.outerPosition
                 // reports.
                 w.move(qRound(x / scale), qRound(y / scale));
                 reply->resolve();
               }));
  registry.add(QStringLiteral("window.destroy"), {},
               onWindow([](MainWindow& w, const QJsonObject&, const ReplyHandle& reply) {
                 // Resolved first so the answer goes out while the window, and with it the page,
                 // still exists; destroyWindow then skips the page's close request.
                 reply->resolve();
                 w.destroyWindow();
               }));
  registry.add(QStringLiteral("window.toggleMaximize"), {},
               onWindow([](MainWindow& w, const QJsonObject&, const ReplyHandle& reply) {
                 if (w.isMaximized())
                   w.showNormal();
                 else
                   w.showMaximized();
                 reply->resolve();
               }));
}

}  // namespace kovani::window
