#include "app/termination_signals.h"

#include <QCoreApplication>
#include <QTimer>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#endif

namespace kovani::app {

#ifdef Q_OS_WIN
void closeOnTerminationSignals(QObject*, std::function<void()>, int) {}
#else
namespace {

// A signal handler may only do async-signal-safe work: it writes one byte to a socket that
// the event loop watches (the self-pipe pattern).
int signalSockets[2] = {-1, -1};

void onTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

}  // namespace

void closeOnTerminationSignals(QObject* context, std::function<void()> onSignal, int graceMs) {
  if (signalSockets[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0) return;
  // Set one by one: macOS has no socket type flags for these.
  for (const int socket : signalSockets) {
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
  }
  auto* notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, context);
  QObject::connect(
      notifier, &QSocketNotifier::activated, context, [onSignal = std::move(onSignal), graceMs] {
        char bytes[16];
        while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
        }
        static bool graceStarted = false;
        if (!graceStarted) {
          graceStarted = true;
          QTimer::singleShot(graceMs, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        onSignal();
      });

  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}
#endif

}  // namespace kovani::app
