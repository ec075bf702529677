/*
 * Registers the interface URL scheme and answers its requests from the embedded asset store. A
 * request passes a method and host check and has its path resolved against the files that exist.
 * It is then read back from the store and, for HTML, gets the content policy inserted as a meta
 * tag before the reply; on Qt 6.6 or later the policy is also sent as a response header.
 * Registration has to happen before the application object exists.
 */
#include "window/interface_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "assets/asset_lookup.h"
#include "config/app_config.h"
#include "policy/content_policy.h"

namespace kovani::window {

void registerInterfaceScheme() {
  QWebEngineUrlScheme scheme(config::kInterfaceScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

InterfaceSchemeHandler::InterfaceSchemeHandler(const assets::AssetStore& files, QString policy,
                                               QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), files_(files), policy_(std::move(policy)) {}

void InterfaceSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  // Anything but GET, or any host other than the interface host, is refused before the store is
  // touched.
  if (job->requestMethod() != "GET" || url.host() != QLatin1String(config::kInterfaceHost)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The lookup gets an existence test so it can try fallbacks: "/about" becomes about.html, and an
  // unknown route such as "/desk/42" becomes the start page.
  const auto path = assets::resolveAssetPath(
      url.path(), [this](const QString& candidate) { return files_.contains(candidate); });
  // No resolved path and a failed read both end as UrlNotFound.
  std::optional<QByteArray> body = path ? files_.read(*path) : std::nullopt;
  if (!body) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (assets::isHtmlPath(*path)) {
    body = policy::insertPolicyMeta(*body, policy_);
    if (!body) {  // an HTML file without <head> cannot carry its policy
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    job->setAdditionalResponseHeaders(
        {{QByteArrayLiteral("Content-Security-Policy"), policy_.toUtf8()}});
#endif
  }
  // The buffer is parented to the job, so it is freed together with the job.
  auto* buffer = new QBuffer(job);
  buffer->setData(*body);
  job->reply(assets::contentTypeFor(*path).toUtf8(), buffer);
}

}  // namespace kovani::window
