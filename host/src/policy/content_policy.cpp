/*
 * Builds the Content-Security-Policy text and injects it into HTML as a meta tag. contentPolicy
 * starts from a release set in which scripts, styles and fonts come from 'self' and connections go
 * to 'self' plus the service origin. In development it widens these to the local dev server, its
 * live-reload socket and the local service origins. insertPolicyMeta escapes that text into an
 * attribute and places the tag right after the first opening head tag.
 */
#include "policy/content_policy.h"

#include <QRegularExpression>
#include <QStringList>

namespace kovani::policy {

namespace {

constexpr char kDevServer[] = "http://localhost:1420";
constexpr char kDevLiveReload[] = "ws://localhost:1421";
// The local service origins a development interface may talk to.
constexpr char kDevServiceOrigins[] = "http://localhost:3022 http://localhost:3077";

// '&' is replaced first so that the entities added for '"' and '<' are not escaped a second time;
// a"b becomes a&quot;b.
QString attributeEscaped(QString text) {
  text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  return text;
}

}  // namespace

QString contentPolicy(const PolicyBuild& build) {
  const QString dev = QString::fromLatin1(kDevServer);
  QString scripts = QStringLiteral("'self'");
  QString styles = QStringLiteral("'self' 'unsafe-inline'");
  QString fonts = QStringLiteral("'self'");
  QString connect = QStringLiteral("'self' ") + build.serviceOrigin;
  if (build.development) {
    scripts = QStringLiteral("'self' 'unsafe-inline' ") + dev;
    styles = QStringLiteral("'self' 'unsafe-inline' ") + dev;
    fonts = QStringLiteral("'self' ") + dev;
    // Appended to the release sources with single spaces, after the service origin.
    connect += QStringLiteral(" %1 %2 %3")
                   .arg(QLatin1String(kDevLiveReload), dev, QLatin1String(kDevServiceOrigins));
  }
  const QStringList directives = {
      QStringLiteral("default-src 'self'"),     QStringLiteral("script-src ") + scripts,
      QStringLiteral("style-src ") + styles,    QStringLiteral("img-src 'self' data:"),
      QStringLiteral("media-src https:"),       QStringLiteral("font-src ") + fonts,
      QStringLiteral("connect-src ") + connect, QStringLiteral("object-src 'none'"),
      QStringLiteral("frame-src 'none'"),       QStringLiteral("base-uri 'self'"),
      QStringLiteral("form-action 'none'"),
  };
  // Directives are separated by "; ", the usual CSP separator.
  return directives.join(QStringLiteral("; "));
}

std::optional<QByteArray> insertPolicyMeta(const QByteArray& html, const QString& policy) {
  // The pattern needs whitespace or '>' right after "head", so "<header>" does not match, while
  // "<HEAD lang=x>" does.
  static const QRegularExpression headTag(QStringLiteral("<head(\\s[^>]*)?>"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QString text = QString::fromUtf8(html);
  const QRegularExpressionMatch match = headTag.match(text);
  // Only the first match is used.
  if (!match.hasMatch()) return std::nullopt;
  const QString meta =
      QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">")
          .arg(attributeEscaped(policy));
  QString out = text;
  // capturedEnd points just past the '>', so the meta tag becomes the first thing inside head.
  out.insert(match.capturedEnd(), meta);
  return out.toUtf8();
}

}  // namespace kovani::policy
