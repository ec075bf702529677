#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

namespace kovani::server {

// The notifications of every account. `group` nullopt means both groups. Failures of the
// store itself are thrown as DatabaseError.
class InboxStore {
 public:
  virtual ~InboxStore() = default;

  // Up to `limit` notifications, newest first, with ids below `before` when it is given.
  virtual std::vector<Notification> page(int64_t ownerId, const std::optional<std::string>& group,
                                         std::optional<int64_t> before, int64_t limit) = 0;
  virtual int64_t countUnread(int64_t ownerId, const std::optional<std::string>& group) = 0;
  // Marks as read (keeping an earlier read time) one notification of the owner, or all of a group.
  virtual void markRead(int64_t ownerId, int64_t notificationId, const std::string& readAt) = 0;
  virtual void markAllRead(int64_t ownerId, const std::optional<std::string>& group,
                           const std::string& readAt) = 0;
};

}  // namespace kovani::server
