#pragma once

#include <QObject>
#include <functional>

namespace kovani::app {

// Turns the termination signals a desktop session sends when it ends or is stopped (SIGTERM,
// SIGHUP, SIGINT) into `onSignal` on the Qt event loop, instead of ending the program on
// the spot: the window then closes the way it does when the writer closes it, and the last
// keystrokes reach the desk store. Each signal calls `onSignal` again. If the program is
// still running `graceMs` after the first signal, the application quits anyway, so a page
// that cannot answer never keeps a stopped program alive. Call once, after the application
// object exists; `context` owns the connection. On Windows this does nothing: the system
// asks windows to close through their close event.
void closeOnTerminationSignals(QObject* context, std::function<void()> onSignal,
                               int graceMs = 10000);

}  // namespace kovani::app
