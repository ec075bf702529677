#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QVariant>

#include "bridge/command_registry.h"

namespace kovani::bridge {

// Named notifications from the host to the page ("window:resized", "menu:activated", …).
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual void emitEvent(const QString& name, const QJsonValue& payload) = 0;
  // True while the page has at least one listener for `name`.
  virtual bool hasListener(const QString& name) const = 0;
};

// The object the page reaches through the web channel. The bootstrap script wraps it as
// `window.kovaniHost`; nothing else of the host is visible to the page.
class HostBridge : public QObject, public EventEmitter {
  Q_OBJECT
 public:
  explicit HostBridge(const CommandRegistry& registry, QObject* parent = nullptr);

  void emitEvent(const QString& name, const QJsonValue& payload) override;
  bool hasListener(const QString& name) const override;

  // Forgets the page's listeners, for a page that is being replaced.
  void resetListeners();

 public slots:
  // A call from the page; the answer comes back as `replied(callId, …)`.
  void invoke(int callId, const QString& command, const QJsonValue& args);
  // The page started or stopped listening to an event.
  void subscribe(const QString& event);
  void unsubscribe(const QString& event);

 signals:
  // QVariant, not QJsonValue: the web channel delivers QJsonValue payloads as [].
  void replied(int callId, bool ok, const QVariant& value);
  void hostEvent(const QString& name, const QVariant& payload);

 private:
  const CommandRegistry& registry_;
  QHash<QString, int> listeners_;
};

}  // namespace kovani::bridge
