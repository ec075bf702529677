#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "bridge/command_registry.h"
#include "bridge/host_bridge.h"

namespace kovani::deeplink {

// The deep link a launch carries: its command line (without the program path) must hold
// exactly one argument, a URL of the "kovani" scheme. Anything else carries none.
std::optional<QString> deepLinkFromArguments(const QStringList& arguments);

// deepLink.current {} → the latest deep link the program was launched or opened with, or
// null; URLs that arrive later are announced as "deep-link:opened" {url}.
class DeepLinkService {
 public:
  DeepLinkService(const QStringList& ownArguments, bridge::EventEmitter& events);
  void attach(bridge::CommandRegistry& registry);

  // A deep link handed over by a second launch.
  void open(const QString& url);

 private:
  std::optional<QString> current_;
  bridge::EventEmitter& events_;
};

}  // namespace kovani::deeplink
