#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/records.h"

namespace kovani::server {

// Accounts and their preferences. Emails match without regard to ASCII case. Failures of the
// store itself are thrown as DatabaseError.
class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // Answers the new account's id, or nullopt when the email is taken.
  virtual std::optional<int64_t> create(const NewAccount& account) = 0;
  virtual std::optional<Account> find(int64_t userId) = 0;
  virtual std::optional<Credentials> credentials(const std::string& email) = 0;
  virtual void setPaper(int64_t userId, const std::string& paper, const std::string& updatedAt) = 0;
  virtual void setAskBeforeRun(int64_t userId, bool askBeforeRun) = 0;
  // Takes `amount` credits from the balance when it holds at least that many and answers true;
  // answers false and takes nothing otherwise, so a balance never goes below zero.
  virtual bool spendCredits(int64_t userId, int64_t amount) = 0;
};

// Signed-in sessions, known only by the hash of their token.
class SessionStore {
 public:
  virtual ~SessionStore() = default;

  virtual void start(const std::string& tokenHash, int64_t userId,
                     const std::string& createdAt) = 0;
  // The account of a session that has not ended.
  virtual std::optional<int64_t> userOf(const std::string& tokenHash) = 0;
  virtual void end(const std::string& tokenHash, const std::string& endedAt) = 0;
};

// Browser sign-ins in progress, from their start to the exchange of their one-time code.
class SignInFlowStore {
 public:
  virtual ~SignInFlowStore() = default;

  virtual void create(const SignInFlow& flow) = 0;
  virtual void setLinkKeyHash(const std::string& flowId, const std::string& linkKeyHash) = 0;
  // A flow of `method` that has not expired by `now` and has no code yet.
  virtual std::optional<SignInFlow> findOpen(const std::string& flowId, const std::string& method,
                                             int64_t now) = 0;
  virtual std::optional<SignInFlow> findByCode(const std::string& codeHash) = 0;
  // The account whose email the flow was started for.
  virtual std::optional<int64_t> accountOfEmail(const std::string& flowId) = 0;
  virtual void giveCode(const std::string& flowId, int64_t userId, const std::string& codeHash,
                        int64_t codeExpiresAt) = 0;
  virtual void markUsed(const std::string& flowId) = 0;
};

}  // namespace kovani::server
