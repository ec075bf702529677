/*
 * Registers opener.open, which takes one string argument, url. The url is checked against the
 * service origin with isOpenableUrl before it goes to the system's default handler, and the call
 * resolves or rejects depending on that handler's result.
 */
#include "opener/opener_service.h"

#include <QDesktopServices>
#include <QUrl>

#include "scope/url_scope.h"

namespace kovani::opener {

OpenerService::OpenerService(QString serviceOrigin) : serviceOrigin_(std::move(serviceOrigin)) {}

void OpenerService::attach(bridge::CommandRegistry& registry) {
  registry.add(QStringLiteral("opener.open"), {{QStringLiteral("url"), bridge::ArgType::String}},
               [this](const QJsonObject& args, const bridge::ReplyHandle& reply) {
                 const QString url = args.value(QStringLiteral("url")).toString();
                 // The raw string is checked before any parsing, so a rejected url never reaches
                 // QDesktopServices.
                 if (!scope::isOpenableUrl(url, serviceOrigin_)) {
                   reply->reject(QStringLiteral("out_of_scope"));
                   return;
                 }
                 // openUrl answers false when the system could not open the url, and that becomes
                 // "failed".
                 if (QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode))) {
                   reply->resolve();
                 } else {
                   reply->reject(QStringLiteral("failed"));
                 }
               });
}

}  // namespace kovani::opener
