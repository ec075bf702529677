/*
 * Keeps accounts, sessions and browser sign-in flows in SQLite, each store running bound
 * statements on its own db_ connection. Account and flow rows are mapped by accountOf and flowOf,
 * each kept beside the column list it reads. A flow is created open, may be given a link key hash,
 * and is found by findOpen only while it is unexpired, unused and has no code. Once giveCode
 * stores a code hash, the flow is reachable only through findByCode, until markUsed.
 */
#include "store/sqlite/sqlite_stores.h"

namespace kovani::server {

namespace {

// The columns accountOf reads.
const std::string kAccountColumns =
    "SELECT id, email, plan, credits, paper, paper_updated_at, ask_before_run FROM users ";

Account accountOf(const SqlRow& row) {
  Account account;
  account.id = row.integer("id");
  account.email = row.text("email");
  account.plan = row.text("plan");
  account.credits = row.integer("credits");
  account.paper = row.text("paper");
  account.paperUpdatedAt = row.optionalText("paper_updated_at");
  // A NULL ask_before_run leaves askBeforeRun unset; any non-zero value reads as true.
  if (const auto ask = row.optionalInteger("ask_before_run")) account.askBeforeRun = *ask != 0;
  return account;
}

// The columns flowOf reads.
const std::string kFlowColumns =
    "SELECT id, method, email, callback, challenge, link_key_hash, user_id, code_expires_at, used, "
    "expires_at "
    "FROM native_flows ";

// code_hash is not among the columns, so no SignInFlow ever carries the code's hash.
SignInFlow flowOf(const SqlRow& row) {
  SignInFlow flow;
  flow.id = row.text("id");
  flow.method = row.text("method");
  flow.email = row.optionalText("email");
  flow.callback = row.text("callback");
  flow.challenge = row.text("challenge");
  flow.linkKeyHash = row.optionalText("link_key_hash");
  flow.userId = row.optionalInteger("user_id");
  flow.codeExpiresAt = row.optionalInteger("code_expires_at");
  flow.used = row.integer("used") != 0;
  flow.expiresAt = row.integer("expires_at");
  return flow;
}

}  // namespace

// The email column compares with NOCASE, so an email that differs only in ASCII case counts as
// taken. If another insert of the same email lands between the check and this insert, the UNIQUE
// constraint makes execute throw DatabaseError instead of answering nullopt.
std::optional<int64_t> SqliteAccountStore::create(const NewAccount& account) {
  if (db_.queryOne("SELECT id FROM users WHERE email = ?", {account.email})) return std::nullopt;
  db_.execute(
      "INSERT INTO users (email, password_hash, plan, credits, created_at) VALUES (?, ?, ?, ?, ?)",
      {account.email, account.passwordHash, account.plan, account.credits, account.createdAt});
  return db_.lastInsertId();
}

std::optional<Account> SqliteAccountStore::find(int64_t userId) {
  return recordOf(db_.queryOne(kAccountColumns + "WHERE id = ?", {userId}), accountOf);
}

std::optional<Credentials> SqliteAccountStore::credentials(const std::string& email) {
  const auto row = db_.queryOne("SELECT id, password_hash FROM users WHERE email = ?", {email});
  if (!row) return std::nullopt;
  return Credentials{row->integer("id"), row->text("password_hash")};
}

void SqliteAccountStore::setPaper(int64_t userId, const std::string& paper,
                                  const std::string& updatedAt) {
  db_.execute("UPDATE users SET paper = ?, paper_updated_at = ? WHERE id = ?",
              {paper, updatedAt, userId});
}

void SqliteAccountStore::setAskBeforeRun(int64_t userId, bool askBeforeRun) {
  // The bool is bound as 0 or 1, the values accountOf reads back.
  db_.execute("UPDATE users SET ask_before_run = ? WHERE id = ?", {int64_t{askBeforeRun}, userId});
}

// The check and the subtraction are one conditional UPDATE, so two spends cannot both pass on one
// balance. With 5 credits, spending 3 leaves 2 and answers true; spending 6 changes no row and
// answers false. An unknown user also answers false.
bool SqliteAccountStore::spendCredits(int64_t userId, int64_t amount) {
  return db_.execute("UPDATE users SET credits = credits - ? WHERE id = ? AND credits >= ?",
                     {amount, userId, amount}) == 1;
}

void SqliteSessionStore::start(const std::string& tokenHash, int64_t userId,
                               const std::string& createdAt) {
  db_.execute("INSERT INTO sessions (token_hash, user_id, created_at) VALUES (?, ?, ?)",
              {tokenHash, userId, createdAt});
}

// An ended session answers nullopt, the same as a token never issued.
std::optional<int64_t> SqliteSessionStore::userOf(const std::string& tokenHash) {
  const auto row = db_.queryOne(
      "SELECT user_id FROM sessions WHERE token_hash = ? AND ended_at IS NULL", {tokenHash});
  if (!row) return std::nullopt;
  return row->integer("user_id");
}

// Ending a session that has already ended overwrites its end time.
void SqliteSessionStore::end(const std::string& tokenHash, const std::string& endedAt) {
  db_.execute("UPDATE sessions SET ended_at = ? WHERE token_hash = ?", {endedAt, tokenHash});
}

// The link key hash, user and code start NULL, and used takes its default of 0.
void SqliteSignInFlowStore::create(const SignInFlow& flow) {
  db_.execute(
      "INSERT INTO native_flows (id, method, email, callback, challenge, expires_at) VALUES (?, ?, "
      "?, ?, ?, ?)",
      {flow.id, flow.method, nullable(flow.email), flow.callback, flow.challenge, flow.expiresAt});
}

void SqliteSignInFlowStore::setLinkKeyHash(const std::string& flowId,
                                           const std::string& linkKeyHash) {
  db_.execute("UPDATE native_flows SET link_key_hash = ? WHERE id = ?", {linkKeyHash, flowId});
}

// expires_at must be strictly greater than now, so a flow is closed from its expiry second onward.
// A flow that has been given a code or marked used is never found here.
std::optional<SignInFlow> SqliteSignInFlowStore::findOpen(const std::string& flowId,
                                                          const std::string& method, int64_t now) {
  return recordOf(
      db_.queryOne(
          kFlowColumns +
              "WHERE id = ? AND method = ? AND expires_at > ? AND code_hash IS NULL AND used = 0",
          {flowId, method, now}),
      flowOf);
}

// There is no filter on expiry or use; the caller gets codeExpiresAt and used back in the record.
std::optional<SignInFlow> SqliteSignInFlowStore::findByCode(const std::string& codeHash) {
  return recordOf(db_.queryOne(kFlowColumns + "WHERE code_hash = ?", {codeHash}), flowOf);
}

// Answers nullopt when the flow has no email or no account has that email.
std::optional<int64_t> SqliteSignInFlowStore::accountOfEmail(const std::string& flowId) {
  const auto row = db_.queryOne(
      "SELECT u.id FROM users u JOIN native_flows f ON f.email = u.email WHERE f.id = ?", {flowId});
  if (!row) return std::nullopt;
  return row->integer("id");
}

// Setting code_hash closes the flow to findOpen. The column is UNIQUE, so storing a code hash
// already held by another flow throws DatabaseError.
void SqliteSignInFlowStore::giveCode(const std::string& flowId, int64_t userId,
                                     const std::string& codeHash, int64_t codeExpiresAt) {
  db_.execute(
      "UPDATE native_flows SET user_id = ?, code_hash = ?, code_expires_at = ? WHERE id = ?",
      {userId, codeHash, codeExpiresAt, flowId});
}

void SqliteSignInFlowStore::markUsed(const std::string& flowId) {
  db_.execute("UPDATE native_flows SET used = 1 WHERE id = ?", {flowId});
}

}  // namespace kovani::server
