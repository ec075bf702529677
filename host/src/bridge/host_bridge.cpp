/*
 * Connects the web channel to the command registry and counts the page's listeners for each event
 * name.
 */
#include "bridge/host_bridge.h"

#include <QPointer>

namespace kovani::bridge {

HostBridge::HostBridge(const CommandRegistry& registry, QObject* parent)
    : QObject(parent), registry_(registry) {}

void HostBridge::invoke(int callId, const QString& command, const QJsonValue& args) {
  // The QPointer lets a reply that completes after the bridge is gone do nothing instead of
  // emitting on a destroyed object.
  QPointer<HostBridge> self(this);
  auto reply = std::make_shared<Reply>([self, callId](bool ok, const QJsonValue& value) {
    if (self) emit self->replied(callId, ok, value.toVariant());
  });
  registry_.dispatch(command, args, reply);
}

// Subscriptions are counted, so two subscribes need two unsubscribes; an unknown name is ignored
// on unsubscribe, and the entry is erased when its count reaches zero.
void HostBridge::subscribe(const QString& event) { listeners_[event] += 1; }

void HostBridge::unsubscribe(const QString& event) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  if (--it.value() <= 0) listeners_.erase(it);
}

void HostBridge::resetListeners() { listeners_.clear(); }

void HostBridge::emitEvent(const QString& name, const QJsonValue& payload) {
  // Emits whether or not hasListener is true for the name.
  emit hostEvent(name, payload.toVariant());
}

bool HostBridge::hasListener(const QString& name) const { return listeners_.value(name) > 0; }

}  // namespace kovani::bridge
