#include "scope/url_scope.h"

#include <QRegularExpression>
#include <QUrl>

namespace kovani::scope {

bool isUnderServiceOrigin(const QString& url, const QString& origin) {
  if (origin.isEmpty() || !url.startsWith(origin + QLatin1Char('/'))) return false;
  // Browsers read "\" as "/" and drop tabs and newlines; refuse them rather than guess.
  static const QRegularExpression unsafe(QStringLiteral("[\\\\\\s]"));
  if (url.contains(unsafe)) return false;

  const QUrl parsed(url, QUrl::StrictMode);
  const QUrl base(origin, QUrl::StrictMode);
  if (!parsed.isValid() || !base.isValid()) return false;
  return parsed.scheme() == base.scheme() && parsed.host() == base.host() &&
         parsed.port() == base.port() && parsed.userInfo().isEmpty();
}

bool isOpenableUrl(const QString& url, const QString& origin) {
  if (!isUnderServiceOrigin(url, origin)) return false;
  // The path as written, up to the query or fragment; QUrl might decode "%2e" on its own.
  QString path = url.mid(origin.size());
  const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (end >= 0) path.truncate(end);
  static const QRegularExpression dotSegment(QStringLiteral("(^|/)\\.{1,2}(/|$)"));
  static const QRegularExpression encodedSeparator(QStringLiteral("%(2e|2f|5c)"),
                                                   QRegularExpression::CaseInsensitiveOption);
  if (path.contains(dotSegment) || path.contains(encodedSeparator)) return false;

  static const char* const allowedFolders[] = {"/devices/", "/poems/", "/api/v1/auth/native/"};
  for (const char* folder : allowedFolders) {
    if (path.startsWith(QLatin1String(folder))) return true;
  }
  return false;
}

}  // namespace kovani::scope
