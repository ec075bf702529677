#include "desk/accounts.h"

#include <ctime>

#include "auth/crypto.h"
#include "http/api_error.h"
#include "service_context.h"

namespace kovani::server {

using nlohmann::json;

namespace {

struct Plan {
  const char* name;
  int64_t monthlyCredits;
  std::optional<int64_t> looseDrafts;
  std::optional<int64_t> projects;
  std::optional<int64_t> manualVersions;
};

const Plan kPlans[] = {
    {"free", 50, 100, 3, 5},           {"starter", 500, std::nullopt, 10, 20},
    {"plus", 1500, std::nullopt, std::nullopt, 50}, {"pro", 5000, std::nullopt, std::nullopt, std::nullopt},
    {"student", 500, std::nullopt, 10, 20},         {"teacher", 1500, std::nullopt, std::nullopt, 50},
};

// The features this service really offers; the desk shows "Soon" for every other one.
const char* const kCapabilities[] = {"desk_sync_v1", "account",  "preferences", "versions_write", "books",
                                     "native_auth",  "projects", "trash",       "delete"};

const Plan& planNamed(const std::string& name) {
  for (const Plan& plan : kPlans) {
    if (name == plan.name) return plan;
  }
  return kPlans[0];
}

json limit(const std::optional<int64_t>& value) { return value ? json(*value) : json(nullptr); }

// Plan credits refresh at the start of each month (UTC).
std::string nextMonthStart() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  int year = utc.tm_year + 1900;
  int month = utc.tm_mon + 2;
  if (month > 12) {
    month = 1;
    ++year;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-01T00:00:00.000Z", year, month);
  return text;
}

}  // namespace

bool isPlan(const std::string& plan) {
  for (const Plan& known : kPlans) {
    if (plan == known.name) return true;
  }
  return false;
}

std::optional<int64_t> createAccount(Database& db, const std::string& email, const std::string& password,
                                     const std::string& plan) {
  const std::string hash = hashPassword(password);
  return db.transaction([&]() -> std::optional<int64_t> {
    if (db.queryOne("SELECT id FROM users WHERE email = ?", {email})) return std::nullopt;
    db.execute("INSERT INTO users (email, password_hash, plan, credits, created_at) VALUES (?, ?, ?, ?, ?)",
               {email, hash, plan, planNamed(plan).monthlyCredits, isoNow()});
    return db.lastInsertId();
  });
}

json preferencesRecord(Database& db, int64_t userId) {
  const auto row = db.queryOne("SELECT paper, paper_updated_at, ask_before_run FROM users WHERE id = ?", {userId});
  if (!row) return json::object();
  json record = {{"paper", row->text(0)},
                 {"updatedAt", row->isNull(1) ? json(nullptr) : json(row->text(1))}};
  if (!row->isNull(2)) record["askBeforeRun"] = row->integer(2) != 0;
  return record;
}

json accountRecord(Database& db, int64_t userId) {
  const auto row = db.queryOne("SELECT plan, credits FROM users WHERE id = ?", {userId});
  if (!row) return json::object();
  const Plan& plan = planNamed(row->text(0));
  json capabilities = json::array();
  for (const char* capability : kCapabilities) capabilities.push_back(capability);
  return {
      {"plan", plan.name},
      {"credits", {{"remaining", row->integer(1)}, {"resetsAt", nextMonthStart()},
                   {"plan", std::min(row->integer(1), plan.monthlyCredits)}}},
      {"caps", {{"looseDrafts", limit(plan.looseDrafts)}, {"projects", limit(plan.projects)},
                {"manualVersions", limit(plan.manualVersions)}}},
      {"apiCapabilities", capabilities},
      {"serverTime", isoNow()},
      {"preferences", preferencesRecord(db, userId)},
  };
}

PlanCaps planCaps(Database& db, int64_t userId) {
  const auto row = db.queryOne("SELECT plan FROM users WHERE id = ?", {userId});
  const Plan& plan = planNamed(row ? row->text(0) : "");
  return {plan.looseDrafts, plan.projects, plan.manualVersions};
}

}  // namespace kovani::server

namespace kovani::server {

void checkLooseDraftCap(Database& db, int64_t userId) {
  const auto cap = planCaps(db, userId).looseDrafts;
  if (!cap) return;
  const int64_t loose = db.queryOne(
      "SELECT COUNT(*) FROM drafts WHERE owner_id = ? AND project_id IS NULL AND deleted_at IS NULL AND archived_at IS NULL",
      {userId})->integer(0);
  if (loose >= *cap) refuse(403, "capped", "Your plan's limit of loose pieces is reached.", {{"cap", "looseDrafts"}});
}

}  // namespace kovani::server
