#pragma once

#include <QObject>
#include <deque>
#include <functional>

#include "bridge/command_registry.h"
#include "vault/secret_service_probe.h"

namespace QKeychain {
class Job;
}

namespace kovani::vault {

// The session token vault: one credential per service origin in the system's credential store
// (Credential Manager, Keychain, Secret Service), under the service name = the application
// identifier and the account "kovani.session_token@" + origin.
//
// token_get {origin} → the secret text, or null when there is no credential;
// token_set {origin, token} → null (creates or replaces the credential);
// token_clear {origin} → null, also when there was nothing to delete.
// Checks run in this order: `token_set`'s empty token ("empty_token"), the origin
// ("invalid_origin"), then the store (codes of `outcomeOf`). Commands run one at a time, each
// to its end before the next starts. Neither the secret nor the store's own error text ever
// appears in a rejection or a log.
class TokenVault : public QObject {
  Q_OBJECT
 public:
  struct Settings {
    QString serviceName;    // the application identifier
    QString serviceOrigin;  // the one origin served
    bool developmentBuild = false;
  };
  using Probe = std::function<SecretServiceState()>;

  // `probe` tells whether the Secret Service can be trusted when it says "not found".
  explicit TokenVault(Settings settings, Probe probe = probeSecretService,
                      QObject* parent = nullptr);
  void attach(bridge::CommandRegistry& registry);

 private:
  enum class Kind { get, set, clear };
  struct Pending {
    Kind kind;
    QString origin;
    QString secret;
    bridge::ReplyHandle reply;
  };

  void enqueue(Kind kind, const QJsonObject& args, const bridge::ReplyHandle& reply);
  void startNext();
  void finish(QKeychain::Job* job);

  Settings settings_;
  Probe probe_;
  std::deque<Pending> queue_;
  bool busy_ = false;
};

}  // namespace kovani::vault
