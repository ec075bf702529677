#include "store/sqlite/sqlite_stores.h"

namespace kovani::server {

namespace {

// The columns notificationOf reads, in its order.
const std::string kNotificationColumns =
    "SELECT id, owner_id, kind, inbox_group, actor_name, actor_handle, target_type, piece_handle, "
    "piece_slug, payload, "
    "created_at, read_at FROM notifications ";

Notification notificationOf(const SqlRow& row) {
  Notification notification;
  notification.id = row.integer(0);
  notification.ownerId = row.integer(1);
  notification.kind = row.text(2);
  notification.group = row.text(3);
  notification.actorName = row.optionalText(4);
  notification.actorHandle = row.optionalText(5);
  notification.targetType = row.optionalText(6);
  notification.pieceHandle = row.optionalText(7);
  notification.pieceSlug = row.optionalText(8);
  notification.payloadJson = row.text(9);
  notification.createdAt = row.text(10);
  notification.readAt = row.optionalText(11);
  return notification;
}

}  // namespace

std::vector<Notification> SqliteInboxStore::page(int64_t ownerId,
                                                 const std::optional<std::string>& group,
                                                 std::optional<int64_t> before, int64_t limit) {
  return recordsOf(
      db_.query(
          kNotificationColumns +
              "WHERE owner_id = ? AND (? IS NULL OR inbox_group = ?) AND (? IS NULL OR id < ?) "
              "ORDER BY id DESC LIMIT ?",
          {ownerId, nullable(group), nullable(group), nullable(before), nullable(before), limit}),
      notificationOf);
}

int64_t SqliteInboxStore::countUnread(int64_t ownerId, const std::optional<std::string>& group) {
  return db_
      .queryOne(
          "SELECT COUNT(*) FROM notifications WHERE owner_id = ? AND read_at IS NULL AND (? IS "
          "NULL OR inbox_group = ?)",
          {ownerId, nullable(group), nullable(group)})
      ->integer(0);
}

void SqliteInboxStore::markRead(int64_t ownerId, int64_t notificationId,
                                const std::string& readAt) {
  db_.execute(
      "UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE id = ? AND owner_id = ?",
      {readAt, notificationId, ownerId});
}

void SqliteInboxStore::markAllRead(int64_t ownerId, const std::optional<std::string>& group,
                                   const std::string& readAt) {
  db_.execute(
      "UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE owner_id = ? AND (? IS NULL "
      "OR inbox_group = ?)",
      {readAt, ownerId, nullable(group), nullable(group)});
}

}  // namespace kovani::server
