#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/storage.h"

namespace kovani::server {

// Plans and what they carry. Unknown plan names are refused when an account is made.
bool isPlan(const std::string& plan);

// Creates an account; answers its id, or nullopt when the email is taken. The password is
// stored only as its Argon2id hash.
std::optional<int64_t> createAccount(Storage& storage, const std::string& email,
                                     const std::string& password, const std::string& plan);

// The account record the desk reads (plan, credits, caps, capabilities, preferences).
nlohmann::json accountRecord(Storage& storage, int64_t userId);

// The preferences record of an account.
nlohmann::json preferencesRecord(Storage& storage, int64_t userId);

// The limits of an account's plan; nullopt means no limit.
struct PlanCaps {
  std::optional<int64_t> looseDrafts;
  std::optional<int64_t> projects;
  std::optional<int64_t> manualVersions;
};
PlanCaps planCaps(Storage& storage, int64_t userId);

// Inside a domain operation (see decided): declines with cappedLooseDrafts when the account
// already holds as many loose pieces (not in a book, not set aside, not in Trash) as its plan
// allows.
void checkLooseDraftCap(Storage& storage, int64_t userId);

// Sets the preferences that are given (the paper with the time it changed) in one step, and
// answers the preferences record.
nlohmann::json setPreferences(Storage& storage, int64_t userId,
                              const std::optional<std::string>& paper,
                              std::optional<bool> askBeforeRun);

}  // namespace kovani::server
