#pragma once

namespace kovani::vault {

// What the desktop's Secret Service says of its default collection. Used to tell a real
// "no credential" from the "not found" that a locked keyring answers to every lookup.
enum class SecretServiceState {
  not_running,  // no Secret Service on the session bus: another store answered
  open,         // the default collection exists and is unlocked
  no_default,   // no default collection yet: nothing can have been stored in it
  locked,       // the default collection is locked
  unreachable,  // the service is there but did not answer
};

// Asks the session bus (Linux); answers `not_running` on other systems.
SecretServiceState probeSecretService();

}  // namespace kovani::vault
