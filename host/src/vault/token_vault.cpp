#include "vault/token_vault.h"

#include <qt6keychain/keychain.h>

#include <QJsonObject>

#include "vault/vault_codes.h"

namespace kovani::vault {

using bridge::ArgSpec;
using bridge::ArgType;
using bridge::ReplyHandle;

TokenVault::TokenVault(Settings settings, Probe probe, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), probe_(std::move(probe)) {}

void TokenVault::attach(bridge::CommandRegistry& registry) {
  const ArgSpec origin{QStringLiteral("origin"), ArgType::String};
  registry.add(QStringLiteral("token_get"), {origin},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 enqueue(Kind::get, args, reply);
               });
  registry.add(QStringLiteral("token_set"), {origin, {QStringLiteral("token"), ArgType::String}},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 enqueue(Kind::set, args, reply);
               });
  registry.add(QStringLiteral("token_clear"), {origin},
               [this](const QJsonObject& args, const ReplyHandle& reply) {
                 enqueue(Kind::clear, args, reply);
               });
}

void TokenVault::enqueue(Kind kind, const QJsonObject& args, const ReplyHandle& reply) {
  const QString origin = args.value(QStringLiteral("origin")).toString();
  const QString secret = args.value(QStringLiteral("token")).toString();
  if (kind == Kind::set && secret.isEmpty()) {
    reply->reject(QString::fromLatin1(kEmptyToken));
    return;
  }
  if (!isServedOrigin(origin, settings_.serviceOrigin, settings_.developmentBuild)) {
    reply->reject(QString::fromLatin1(kInvalidOrigin));
    return;
  }
  queue_.push_back(Pending{kind, origin, secret, reply});
  if (!busy_) startNext();
}

void TokenVault::startNext() {
  if (queue_.empty()) {
    busy_ = false;
    return;
  }
  busy_ = true;
  const Pending& next = queue_.front();
  QKeychain::Job* job = nullptr;
  switch (next.kind) {
    case Kind::get:
      job = new QKeychain::ReadPasswordJob(settings_.serviceName, this);
      break;
    case Kind::set: {
      auto* write = new QKeychain::WritePasswordJob(settings_.serviceName, this);
      write->setTextData(next.secret);
      job = write;
      break;
    }
    case Kind::clear:
      job = new QKeychain::DeletePasswordJob(settings_.serviceName, this);
      break;
  }
  job->setKey(credentialAccount(next.origin));
  job->setInsecureFallback(false);  // never put the token in a plain file
  job->setAutoDelete(true);
  connect(job, &QKeychain::Job::finished, this, &TokenVault::finish);
  job->start();
}

void TokenVault::finish(QKeychain::Job* job) {
  Pending done = std::move(queue_.front());
  queue_.pop_front();
  KeychainOutcome outcome = outcomeOf(job->error());

  // A locked Secret Service answers "not found" to every lookup, and reports a delete as done
  // while the credential stays. Trust a missing credential, and a clear, only when the default
  // collection is open or absent, or when another store answered: a store that could not be
  // read is not "no session", and a sign-out must not leave the token behind unnoticed.
  const bool unverified = (done.kind == Kind::get && !outcome.found) || done.kind == Kind::clear;
  if (!outcome.error && unverified) {
    const SecretServiceState state = probe_();
    if (state == SecretServiceState::locked || state == SecretServiceState::unreachable) {
      outcome.error = QString::fromLatin1(kKeychainUnavailable);
    }
  }

  if (outcome.error) {
    done.reply->reject(*outcome.error);
  } else if (done.kind == Kind::get && outcome.found) {
    done.reply->resolve(static_cast<QKeychain::ReadPasswordJob*>(job)->textData());
  } else {
    done.reply->resolve();
  }
  startNext();
}

}  // namespace kovani::vault
