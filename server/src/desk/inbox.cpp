/*
 * Reads and marks an account's notifications through InboxStore. readInbox asks for one row more
 * than the page to learn whether another page follows. It then adds three unread counts that
 * ignore group and before, so they always describe the whole inbox.
 */
#include "desk/inbox.h"

#include "service_context.h"

namespace kovani::server {

InboxPage readInbox(Storage& storage, int64_t userId, const std::optional<std::string>& group,
                    std::optional<int64_t> before, int64_t limit) {
  InboxStore& inbox = storage.inbox();
  InboxPage page;
  // One more than the page tells whether another page follows.
  page.items = inbox.page(userId, group, before, limit + 1);
  // Example: limit 20 and 21 rows back keeps 20 and answers the 20th row's id as nextBefore. With
  // 20 or fewer rows, nextBefore stays empty.
  if (static_cast<int64_t>(page.items.size()) > limit) {
    page.items.resize(static_cast<size_t>(limit));
    page.nextBefore = page.items.back().id;
  }
  page.unreadTotal = inbox.countUnread(userId, std::nullopt);
  page.unreadUpdates = inbox.countUnread(userId, "updates");
  page.unreadReaders = inbox.countUnread(userId, "readers");
  return page;
}

void markRead(Storage& storage, int64_t userId, const std::vector<int64_t>& ids) {
  const std::string now = isoNow();
  // One time is used for every id, and the marks run in one transaction, so they are all kept or
  // none are.
  storage.transaction([&] {
    for (int64_t id : ids) storage.inbox().markRead(userId, id, now);
  });
}

void markAllRead(Storage& storage, int64_t userId, const std::optional<std::string>& group) {
  storage.inbox().markAllRead(userId, group, isoNow());
}

}  // namespace kovani::server
