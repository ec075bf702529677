/*
 * Holds the most recent deep link: the launch arguments set it first, open replaces it and
 * announces the new URL, and deepLink.current reads it.
 */
#include "deeplink/deep_link.h"

#include <QJsonObject>
#include <QUrl>

#include "config/app_config.h"

namespace kovani::deeplink {

std::optional<QString> deepLinkFromArguments(const QStringList& arguments) {
  if (arguments.size() != 1) return std::nullopt;
  const QUrl url(arguments.first(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String(config::kDeepLinkScheme)) return std::nullopt;
  // Answers the argument text as given, not the parsed URL re-encoded.
  return arguments.first();
}

DeepLinkService::DeepLinkService(const QStringList& ownArguments, bridge::EventEmitter& events)
    : current_(deepLinkFromArguments(ownArguments)), events_(events) {}

void DeepLinkService::attach(bridge::CommandRegistry& registry) {
  registry.add(QStringLiteral("deepLink.current"), {},
               [this](const QJsonObject&, const bridge::ReplyHandle& reply) {
                 reply->resolve(current_ ? QJsonValue(*current_) : QJsonValue(QJsonValue::Null));
               });
}

void DeepLinkService::open(const QString& url) {
  // open stores any string it is given, without the scheme check that launch arguments pass
  // through.
  current_ = url;
  events_.emitEvent(QStringLiteral("deep-link:opened"), QJsonObject{{QStringLiteral("url"), url}});
}

}  // namespace kovani::deeplink
