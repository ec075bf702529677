/*
 * Picks one running copy through a named local socket. becomePrimary first tries to connect; if
 * that works, it sends its arguments as one compact JSON object and answers false, and otherwise
 * it listens. acceptConnection collects each client's bytes until the client disconnects, then
 * parses them and emits secondLaunch.
 */
#include "instance/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

#include "config/app_config.h"

namespace kovani::instance {

namespace {
constexpr int kConnectTimeoutMs = 1000;
// 1 << 20 is 1,048,576 bytes, the most one launch message may reach before its socket is aborted.
constexpr qint64 kMaxMessageBytes = 1 << 20;
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

QString SingleInstance::socketName(const QString& applicationId, const QString& homePath) {
  // The newline keeps different splits of the same characters apart, and 24 hex characters (12
  // bytes) of the SHA-256 digest keep the name short.
  const QByteArray key = (applicationId + QLatin1Char('\n') + homePath).toUtf8();
  return QStringLiteral("kovani-") +
         QString::fromLatin1(
             QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

bool SingleInstance::becomePrimary(const QStringList& arguments, const QString& workingDirectory) {
  name_ = socketName(QString::fromUtf8(config::kApplicationId), QDir::homePath());

  QLocalSocket socket;
  socket.connectToServer(name_);
  // Only a copy that accepts within one second counts as running; a failed or slow connect falls
  // through to listening.
  if (socket.waitForConnected(kConnectTimeoutMs)) {
    const QJsonObject message{{QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
                              {QStringLiteral("workingDirectory"), workingDirectory}};
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact));
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    // Waits only if the disconnect is still pending, so the bytes reach the running copy before
    // this process exits.
    if (socket.state() != QLocalSocket::UnconnectedState)
      socket.waitForDisconnected(kConnectTimeoutMs);
    return false;
  }

  QLocalServer::removeServer(name_);  // a stale socket of a copy that did not exit cleanly
  server_ = new QLocalServer(this);
  // UserAccessOption restricts the socket to the user who created it.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
  // If listening fails the program still runs; later launches simply open their own window.
  server_->listen(name_);
  return true;
}

void SingleInstance::release() {
  if (server_ != nullptr) server_->close();
}

void SingleInstance::acceptConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() > kMaxMessageBytes) socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      socket->deleteLater();
      // Malformed or empty input parses to an empty object with no arguments array, which is
      // ignored; a missing workingDirectory arrives as an empty string.
      const QJsonObject message = QJsonDocument::fromJson(*buffer).object();
      if (!message.value(QStringLiteral("arguments")).isArray()) return;
      QStringList arguments;
      for (const QJsonValue& argument : message.value(QStringLiteral("arguments")).toArray()) {
        arguments << argument.toString();
      }
      emit secondLaunch(arguments, message.value(QStringLiteral("workingDirectory")).toString());
    });
  }
}

}  // namespace kovani::instance
