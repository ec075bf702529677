/*
 * Maps QtKeychain errors to the vault's rejection codes, checks an origin against the one served
 * origin, and builds the credential's account name.
 */
#include "vault/vault_codes.h"

#include <QRegularExpression>

namespace kovani::vault {

KeychainOutcome outcomeOf(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError:
      return {true, std::nullopt};
    case QKeychain::EntryNotFound:
      return {false, std::nullopt};
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
      return {false, QString::fromLatin1(kKeychainUnavailable)};
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
      return {false, QString::fromLatin1(kKeychainDenied)};
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
      break;
  }
  // Reached by the two cases that break and by any error value not listed in the switch.
  return {false, QString::fromLatin1(kKeychainFailed)};
}

bool isServedOrigin(const QString& origin, const QString& serviceOrigin, bool developmentBuild) {
  if (origin != serviceOrigin) return false;
  static const QRegularExpression secureOrigin(
      QStringLiteral("^https://[a-z0-9.-]+(:[0-9]{1,5})?$"));
  static const QRegularExpression localOrigin(QStringLiteral("^http://localhost:[0-9]+$"));
  return secureOrigin.match(origin).hasMatch() ||
         (developmentBuild && localOrigin.match(origin).hasMatch());
}

QString credentialAccount(const QString& origin) {
  return QStringLiteral("kovani.session_token@") + origin;
}

}  // namespace kovani::vault
