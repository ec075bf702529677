#pragma once

#include <qt6keychain/keychain.h>

#include <QString>
#include <optional>

namespace kovani::vault {

// The vault's rejection codes (the page compares them with its own closed list).
inline constexpr char kKeychainUnavailable[] = "keychain_unavailable";
inline constexpr char kKeychainDenied[] = "keychain_denied";
inline constexpr char kKeychainFailed[] = "keychain_failed";
inline constexpr char kEmptyToken[] = "empty_token";
inline constexpr char kInvalidOrigin[] = "invalid_origin";

// What a credential-store answer means for the vault.
struct KeychainOutcome {
  bool found = false;            // a secret was read (reads only)
  std::optional<QString> error;  // a vault code, when the operation failed
};

// Maps a QtKeychain result to the vault's codes:
//   NoError                               → success
//   EntryNotFound                         → no credential (success; a read finds nothing)
//   NoBackendAvailable, NotImplemented    → keychain_unavailable (no usable store here)
//   AccessDenied, AccessDeniedByUser      → keychain_denied
//   CouldNotDeleteEntry, OtherError, else → keychain_failed
// A "not found" from a store that is locked is not trusted: see TokenVault.
KeychainOutcome outcomeOf(QKeychain::Error error);

// True when `origin` is the one origin this host keeps a session for: equal to
// `serviceOrigin` character for character, and of an origin's shape ("https://" + a host of
// lower-case letters, digits, "." and "-" + an optional ":" and 1 to 5 digits; or, in a
// development build only, "http://localhost:" + digits).
bool isServedOrigin(const QString& origin, const QString& serviceOrigin, bool developmentBuild);

// The credential's account name for an origin: "kovani.session_token@" + origin.
QString credentialAccount(const QString& origin);

}  // namespace kovani::vault
