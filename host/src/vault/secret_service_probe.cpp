/*
 * Asks the session bus whether a Secret Service is registered and, if so, whether the collection
 * behind its default alias is locked, by reading that collection's Locked property in a blocking
 * call of up to five seconds.
 */
#include "vault/secret_service_probe.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#endif

namespace kovani::vault {

SecretServiceState probeSecretService() {
#if defined(Q_OS_LINUX)
  const QString service = QStringLiteral("org.freedesktop.secrets");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return SecretServiceState::not_running;
  const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(service);
  // An invalid reply to the registration query is treated like an unregistered name.
  if (!registered.isValid() || !registered.value()) return SecretServiceState::not_running;

  QDBusMessage get = QDBusMessage::createMethodCall(
      service, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
  const QDBusMessage answer = bus.call(get, QDBus::Block, 5000);
  if (answer.type() == QDBusMessage::ErrorMessage) {
    const QString name = answer.errorName();
    // These three errors mean the default alias leads to no collection; any other error reply
    // counts as unreachable.
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.Secret.Error.NoSuchObject")) {
      return SecretServiceState::no_default;
    }
    return SecretServiceState::unreachable;
  }
  if (answer.arguments().isEmpty()) return SecretServiceState::unreachable;
  // Properties.Get wraps the value in a D-Bus variant, so it is unwrapped before being read as a
  // boolean.
  const bool locked = answer.arguments().first().value<QDBusVariant>().variant().toBool();
  return locked ? SecretServiceState::locked : SecretServiceState::open;
#else
  return SecretServiceState::not_running;
#endif
}

}  // namespace kovani::vault
