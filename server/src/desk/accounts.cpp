/*
 * Holds the plan table and builds an account's JSON records from storage. createAccount stores the
 * password hash and starts the account on its plan's monthly credits, inside one storage
 * transaction. Records and caps look a plan up by name, and an unknown name falls back to the
 * first plan. setPreferences writes the given values in one transaction and then reads the record
 * back.
 */
#include "desk/accounts.h"

#include <ctime>

#include "auth/crypto.h"
#include "http/json_body.h"
#include "refusal.h"
#include "service_context.h"
#include "tools/tool_readers.h"

namespace kovani::server {

using nlohmann::json;

namespace {

// An empty optional cap means no limit; limit() writes it as JSON null.
struct Plan {
  const char* name;
  int64_t monthlyCredits;
  std::optional<int64_t> looseDrafts;
  std::optional<int64_t> projects;
  std::optional<int64_t> manualVersions;
};

// Order matters: the first entry is the fallback for any unknown plan name.
const Plan kPlans[] = {
    {"free", 50, 100, 3, 5},
    {"starter", 500, std::nullopt, 10, 20},
    {"plus", 1500, std::nullopt, std::nullopt, 50},
    {"pro", 5000, std::nullopt, std::nullopt, std::nullopt},
    {"student", 500, std::nullopt, 10, 20},
    {"teacher", 1500, std::nullopt, std::nullopt, 50},
};

// The features this service really offers; the desk shows "Soon" for every other one. The
// writing tools' capabilities follow from the tools the service runs (builtToolReaders).
const char* const kCapabilities[] = {"desk_sync_v1",   "account", "preferences",
                                     "versions_write", "books",   "native_auth",
                                     "projects",       "trash",   "delete"};

const Plan& planNamed(const std::string& name) {
  for (const Plan& plan : kPlans) {
    if (name == plan.name) return plan;
  }
  // For example, the empty name planCaps uses for a missing account gets free's caps: 100 loose
  // drafts, 3 projects and 5 manual versions.
  return kPlans[0];
}

json limit(const std::optional<int64_t>& value) { return value ? json(*value) : json(nullptr); }

// Plan credits refresh at the start of each month (UTC).
std::string nextMonthStart() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  int year = utc.tm_year + 1900;
  // tm_mon counts from 0, so adding 2 gives next month's 1-based number. December (tm_mon 11)
  // gives 13, which wraps to January of the next year.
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

std::optional<int64_t> createAccount(Storage& storage, const std::string& email,
                                     const std::string& password, const std::string& plan) {
  const NewAccount account{email, hashPassword(password), plan, planNamed(plan).monthlyCredits,
                           isoNow()};
  return storage.transaction([&] { return storage.accounts().create(account); });
}

namespace {
json preferencesOf(const Account& account) {
  json record = {{"paper", account.paper}, {"updatedAt", valueOrNull(account.paperUpdatedAt)}};
  if (account.askBeforeRun) record["askBeforeRun"] = *account.askBeforeRun;
  return record;
}
}  // namespace

json preferencesRecord(Storage& storage, int64_t userId) {
  const auto account = storage.accounts().find(userId);
  // A missing account answers an empty object instead of failing.
  if (!account) return json::object();
  return preferencesOf(*account);
}

json accountRecord(Storage& storage, int64_t userId) {
  const auto account = storage.accounts().find(userId);
  if (!account) return json::object();
  const Plan& plan = planNamed(account->plan);
  json capabilities = json::array();
  for (const char* capability : kCapabilities) capabilities.push_back(capability);
  // The fixed capabilities come first, followed by those of the tools the service runs.
  for (const std::string& capability : builtToolReaders().capabilities())
    capabilities.push_back(capability);
  // The credits "plan" figure is the remaining credits capped at the monthly allowance: on plus
  // (1500), 620 remaining shows 620, and 2000 remaining shows 1500.
  return {
      {"plan", plan.name},
      {"credits",
       {{"remaining", account->credits},
        {"resetsAt", nextMonthStart()},
        {"plan", std::min(account->credits, plan.monthlyCredits)}}},
      {"caps",
       {{"looseDrafts", limit(plan.looseDrafts)},
        {"projects", limit(plan.projects)},
        {"manualVersions", limit(plan.manualVersions)}}},
      {"apiCapabilities", capabilities},
      {"serverTime", isoNow()},
      {"preferences", preferencesOf(*account)},
  };
}

PlanCaps planCaps(Storage& storage, int64_t userId) {
  const auto account = storage.accounts().find(userId);
  const Plan& plan = planNamed(account ? account->plan : "");
  return {plan.looseDrafts, plan.projects, plan.manualVersions};
}

void checkLooseDraftCap(Storage& storage, int64_t userId) {
  const auto cap = planCaps(storage, userId).looseDrafts;
  if (!cap) return;
  // The count is compared with >=, so on free, once 100 loose pieces exist, the next one is
  // declined.
  if (storage.drafts().countLoose(userId) >= *cap) decline(RefusalKind::cappedLooseDrafts);
}

json setPreferences(Storage& storage, int64_t userId, const std::optional<std::string>& paper,
                    std::optional<bool> askBeforeRun) {
  // Only the preferences that are given are written, both inside the same transaction.
  storage.transaction([&] {
    if (paper) storage.accounts().setPaper(userId, *paper, isoNow());
    if (askBeforeRun) storage.accounts().setAskBeforeRun(userId, *askBeforeRun);
  });
  // The answer is read back after the transaction, so it shows what storage now holds.
  return preferencesRecord(storage, userId);
}

}  // namespace kovani::server
