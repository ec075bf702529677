/*
 * Registers the argument-free app.info command, which resolves at once with the product name,
 * version and application identifier from the build configuration, each read as UTF-8.
 */
#include "app/app_service.h"

#include <QJsonObject>

#include "config/app_config.h"

namespace kovani::app {

void attachAppService(bridge::CommandRegistry& registry) {
  registry.add(
      QStringLiteral("app.info"), {}, [](const QJsonObject&, const bridge::ReplyHandle& reply) {
        reply->resolve(
            QJsonObject{{QStringLiteral("name"), QString::fromUtf8(config::kProductName)},
                        {QStringLiteral("version"), QString::fromUtf8(config::kVersion)},
                        {QStringLiteral("identifier"), QString::fromUtf8(config::kApplicationId)}});
      });
}

}  // namespace kovani::app
