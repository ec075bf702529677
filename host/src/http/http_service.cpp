/*
 * Runs the page's HTTP requests through one QNetworkAccessManager, with each running request kept
 * in requests_ under the page's requestId. send checks the request's shape, that its id is free
 * and that its URL is in scope, then starts the reply and wires its signals. A redirect is
 * followed only after a scope check. answerHeaders resolves the page's promise once, with the
 * final status. forwardBody turns each readable piece into an "http:chunk" event, and finish
 * removes the entry and ends with "http:end", a rejected promise or "http:error".
 */
#include "http/http_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include "scope/url_scope.h"

namespace kovani::http {

using bridge::ArgSpec;
using bridge::ArgType;
using bridge::ReplyHandle;

namespace {

QString argumentProblem(const char* name, const char* problem) {
  return QStringLiteral("invalid args `%1` for command `http.send`: %2")
      .arg(QLatin1String(name), QLatin1String(problem));
}

// A null or absent body is an empty array; any other text must decode strictly, so one stray
// character gives nullopt rather than partial bytes.
std::optional<QByteArray> decodeBody(const QJsonValue& body) {
  if (body.isNull() || body.isUndefined()) return QByteArray();
  auto decoded = QByteArray::fromBase64Encoding(body.toString().toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

}  // namespace

std::optional<QString> checkRequestShape(const QJsonObject& args) {
  // Ids must be 8 to 64 characters long and header names HTTP token characters. Header values may
  // hold no CR, LF or NUL, so a value cannot start a new header line.
  static const QRegularExpression requestIdPattern(QStringLiteral("^[A-Za-z0-9_-]{8,64}$"));
  static const QRegularExpression tokenPattern(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
  static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x00]"));
  static const QStringList methods = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};

  if (!requestIdPattern.match(args.value(QStringLiteral("requestId")).toString()).hasMatch()) {
    return argumentProblem("requestId", "expected 8 to 64 characters of A-Z, a-z, 0-9, _ and -");
  }
  if (!methods.contains(args.value(QStringLiteral("method")).toString())) {
    return argumentProblem("method", "expected an HTTP method in capitals");
  }
  for (const QJsonValue& header : args.value(QStringLiteral("headers")).toArray()) {
    const QJsonArray pair = header.toArray();
    if (!header.isArray() || pair.size() != 2 || !pair[0].isString() || !pair[1].isString() ||
        !tokenPattern.match(pair[0].toString()).hasMatch() ||
        pair[1].toString().contains(lineBreak)) {
      return argumentProblem("headers", "expected [name, value] pairs of valid header text");
    }
  }
  const QJsonValue body = args.value(QStringLiteral("body"));
  // A body that is present must be a string and strict base64; send relies on this when it later
  // dereferences decodeBody without testing it.
  if (!body.isNull() && !body.isUndefined() && (!body.isString() || !decodeBody(body))) {
    return argumentProblem("body", "expected base64 text or null");
  }
  return std::nullopt;
}

HttpService::HttpService(QString serviceOrigin, bridge::EventEmitter& events, QObject* parent)
    : QObject(parent),
      serviceOrigin_(std::move(serviceOrigin)),
      events_(events),
      network_(new QNetworkAccessManager(this)) {}

void HttpService::attach(bridge::CommandRegistry& registry) {
  registry.add(QStringLiteral("http.send"),
               {{QStringLiteral("requestId"), ArgType::String},
                {QStringLiteral("method"), ArgType::String},
                {QStringLiteral("url"), ArgType::String},
                {QStringLiteral("headers"), ArgType::Array},
                {QStringLiteral("body"), ArgType::String, false, true}},
               [this](const QJsonObject& args, const ReplyHandle& reply) { send(args, reply); });
  registry.add(QStringLiteral("http.cancel"), {{QStringLiteral("requestId"), ArgType::String}},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 cancel(args.value(QStringLiteral("requestId")).toString());
                 reply->resolve();
               });
}

void HttpService::send(const QJsonObject& args, const ReplyHandle& reply) {
  if (auto problem = checkRequestShape(args)) {
    reply->reject(*problem);
    return;
  }
  const QString requestId = args.value(QStringLiteral("requestId")).toString();
  // Ids need to be unique only among running requests: once finish removes the entry, the same id
  // may be used again.
  if (requests_.contains(requestId)) {
    reply->reject(argumentProblem("requestId", "already in use by a running request"));
    return;
  }
  const QString url = args.value(QStringLiteral("url")).toString();
  if (!scope::isUnderServiceOrigin(url, serviceOrigin_)) {
    reply->reject(QStringLiteral("out_of_scope"));
    return;
  }

  QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
  // With the user-verified policy, each redirect waits for redirectAllowed, which the redirected
  // handler emits only for targets under the service origin.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  // Manual control keeps the manager from attaching or storing cookies for these requests.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  for (const QJsonValue& header : args.value(QStringLiteral("headers")).toArray()) {
    const QJsonArray pair = header.toArray();
    request.setRawHeader(pair[0].toString().toLatin1(), pair[1].toString().toUtf8());
  }
  const QByteArray body = *decodeBody(args.value(QStringLiteral("body")));
  const QByteArray method = args.value(QStringLiteral("method")).toString().toLatin1();

  // GET and HEAD with no body use the bodyless overload; any other method, or a GET carrying
  // bytes, sends the body even when it is empty.
  QNetworkReply* networkReply = body.isEmpty() && (method == "GET" || method == "HEAD")
                                    ? network_->sendCustomRequest(request, method)
                                    : network_->sendCustomRequest(request, method, body);
  // The request is stored before the signals are connected. Every handler looks it up by id, so a
  // handler that runs after finish has removed it does nothing.
  requests_.insert(requestId, Request{networkReply, reply});

  connect(networkReply, &QNetworkReply::redirected, this, [this, requestId](const QUrl& target) {
    auto it = requests_.find(requestId);
    if (it == requests_.end() || !it->reply) return;
    if (scope::isUnderServiceOrigin(target.toString(QUrl::FullyEncoded), serviceOrigin_)) {
      emit it->reply->redirectAllowed();
    } else {
      // leftScope is set before abort, so that finish reports "out_of_scope" rather than "network"
      // or "cancelled".
      it->leftScope = true;
      it->reply->abort();
    }
  });
  connect(networkReply, &QNetworkReply::metaDataChanged, this,
          [this, requestId] { answerHeaders(requestId); });
  connect(networkReply, &QNetworkReply::readyRead, this,
          [this, requestId] { forwardBody(requestId); });
  connect(networkReply, &QNetworkReply::finished, this, [this, requestId] { finish(requestId); });
}

void HttpService::answerHeaders(const QString& requestId) {
  auto it = requests_.find(requestId);
  // answered makes this run at most once per request, although metaDataChanged, forwardBody and
  // finish all call it.
  if (it == requests_.end() || it->answered || !it->reply) return;
  const QVariant status = it->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return;
  // A redirect that is about to be followed is not the answer.
  const int code = status.toInt();
  // Example: a 302 carrying Location while the reply still runs is skipped, and metaDataChanged
  // fires again for the next response. A 304, or a 3xx with no Location, is answered as it stands.
  if (code >= 300 && code < 400 && it->reply->isRunning() && it->reply->hasRawHeader("Location"))
    return;

  QJsonArray headers;
  for (const auto& [name, value] : it->reply->rawHeaderPairs()) {
    headers.append(QJsonArray{QString::fromLatin1(name), QString::fromUtf8(value)});
  }
  it->answered = true;
  it->pending->resolve(QJsonObject{
      {QStringLiteral("status"), code},
      {QStringLiteral("statusText"),
       it->reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()},
      {QStringLiteral("url"), it->reply->url().toString(QUrl::FullyEncoded)},
      {QStringLiteral("headers"), headers},
  });
  // Dropping the handle marks the promise as settled, so finish reports any later failure as an
  // "http:error" event instead.
  it->pending.reset();
}

void HttpService::forwardBody(const QString& requestId) {
  // Settles the headers promise before the first chunk event is emitted.
  answerHeaders(requestId);
  auto it = requests_.find(requestId);
  // Nothing is read until the headers are answered, so no chunk precedes the headers answer.
  if (it == requests_.end() || !it->answered || !it->reply) return;
  const QByteArray chunk = it->reply->readAll();
  if (chunk.isEmpty()) return;
  events_.emitEvent(QStringLiteral("http:chunk"),
                    QJsonObject{{QStringLiteral("requestId"), requestId},
                                {QStringLiteral("data"), QString::fromLatin1(chunk.toBase64())}});
}

void HttpService::finish(const QString& requestId) {
  auto it = requests_.find(requestId);
  if (it == requests_.end()) return;
  QNetworkReply* reply = it->reply;
  const bool hasStatus =
      reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
  // An HTTP error status is not a failure. A 404 sets error() but also a status, so failed stays
  // false and the page gets status 404, its body and "http:end". Only a missing reply, a cancel, a
  // scope exit or an error without any status counts as failed.
  const bool failed = !reply || it->cancelled || it->leftScope ||
                      (reply->error() != QNetworkReply::NoError && !hasStatus);
  if (!failed) {
    // Drains the headers and any remaining body before the entry is removed, because after that no
    // call would find it.
    answerHeaders(requestId);
    forwardBody(requestId);
  }
  Request request = requests_.take(requestId);
  if (reply) reply->deleteLater();

  if (!failed && request.answered) {
    events_.emitEvent(QStringLiteral("http:end"),
                      QJsonObject{{QStringLiteral("requestId"), requestId}});
    return;
  }
  // leftScope wins over cancelled, and a failure with neither flag is "network".
  const QString code = request.leftScope   ? QStringLiteral("out_of_scope")
                       : request.cancelled ? QStringLiteral("cancelled")
                                           : QStringLiteral("network");
  // A promise still held means the headers were never answered, so the promise itself is rejected;
  // otherwise the body broke off and the page learns this through an event.
  if (request.pending) {
    request.pending->reject(code);
  } else {
    events_.emitEvent(
        QStringLiteral("http:error"),
        QJsonObject{{QStringLiteral("requestId"), requestId}, {QStringLiteral("code"), code}});
  }
}

void HttpService::cancel(const QString& requestId) {
  auto it = requests_.find(requestId);
  // Unknown or finished ids do nothing; finish reads the flag once the aborted reply finishes.
  if (it == requests_.end() || !it->reply) return;
  it->cancelled = true;
  it->reply->abort();
}

}  // namespace kovani::http
