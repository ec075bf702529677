#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/storage.h"

namespace kovani::server {

// The inbox of notifications of an account. `group` is "updates" or "readers", nullopt for
// both. Store failures are thrown as DatabaseError; nothing here declines.

// A page of notifications, newest first, and the unread counts of the whole inbox.
struct InboxPage {
  std::vector<Notification> items;
  std::optional<int64_t> nextBefore;  // the id to ask the next page before, if there is one
  int64_t unreadTotal = 0;
  int64_t unreadUpdates = 0;
  int64_t unreadReaders = 0;
};
// Up to `limit` notifications of `group` with ids below `before` when it is given.
InboxPage readInbox(Storage& storage, int64_t userId, const std::optional<std::string>& group,
                    std::optional<int64_t> before, int64_t limit);

// Marks the account's notifications `ids` read in one step (others' ids change nothing), or
// all of a group; a notification read before keeps its first time.
void markRead(Storage& storage, int64_t userId, const std::vector<int64_t>& ids);
void markAllRead(Storage& storage, int64_t userId, const std::optional<std::string>& group);

}  // namespace kovani::server
