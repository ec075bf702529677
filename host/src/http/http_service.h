#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "bridge/command_registry.h"
#include "bridge/host_bridge.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace kovani::http {

// The page's only way to the network: requests to URLs under the service origin.
//
// http.send {requestId, method, url, headers: [[name, value]…], body: base64 | null}
//   resolves once the response headers arrive with {status, statusText, url, headers};
//   the body follows as events "http:chunk" {requestId, data: base64}, then "http:end"
//   {requestId}, or "http:error" {requestId, code} when the body breaks off.
//   Rejects "out_of_scope" (a URL, or a redirect, outside the service origin), "network",
//   "cancelled", or an argument text for a malformed request.
// http.cancel {requestId} cancels the request or its body; unknown ids are ignored.
// Cookies are neither sent nor stored: the desk identifies itself by its Authorization header.
class HttpService : public QObject {
  Q_OBJECT
 public:
  HttpService(QString serviceOrigin, bridge::EventEmitter& events, QObject* parent = nullptr);
  void attach(bridge::CommandRegistry& registry);

 private:
  struct Request {
    QPointer<QNetworkReply> reply;
    bridge::ReplyHandle pending;  // the page's promise until the headers arrive
    bool answered = false;
    bool cancelled = false;
    bool leftScope = false;
  };

  void send(const QJsonObject& args, const bridge::ReplyHandle& reply);
  void cancel(const QString& requestId);
  void answerHeaders(const QString& requestId);
  void forwardBody(const QString& requestId);
  void finish(const QString& requestId);

  QString serviceOrigin_;
  bridge::EventEmitter& events_;
  QNetworkAccessManager* network_;
  QHash<QString, Request> requests_;
};

// Checks the parts of a request that are not its URL scope. Answers nullopt when the request
// can be sent, else a text naming the bad argument.
std::optional<QString> checkRequestShape(const QJsonObject& args);

}  // namespace kovani::http
