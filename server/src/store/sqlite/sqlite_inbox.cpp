/*
 * Reads and updates a user's notifications for SqliteInboxStore, converting each row through
 * notificationOf. An optional group narrows each query; it is bound twice so one statement serves
 * both cases, because ? IS NULL holds when no group is given and the group test is then skipped.
 * Marking as read keeps the first read time.
 */
#include "store/sqlite/sqlite_stores.h"

namespace kovani::server {

namespace {

// The columns notificationOf reads.
const std::string kNotificationColumns =
    "SELECT id, owner_id, kind, inbox_group, actor_name, actor_handle, target_type, piece_handle, "
    "piece_slug, payload, "
    "created_at, read_at FROM notifications ";

Notification notificationOf(const SqlRow& row) {
  Notification notification;
  notification.id = row.integer("id");
  notification.ownerId = row.integer("owner_id");
  notification.kind = row.text("kind");
  notification.group = row.text("inbox_group");
  notification.actorName = row.optionalText("actor_name");
  notification.actorHandle = row.optionalText("actor_handle");
  notification.targetType = row.optionalText("target_type");
  notification.pieceHandle = row.optionalText("piece_handle");
  notification.pieceSlug = row.optionalText("piece_slug");
  notification.payloadJson = row.text("payload");
  notification.createdAt = row.text("created_at");
  notification.readAt = row.optionalText("read_at");
  return notification;
}

}  // namespace

// Keyset paging, newest first: pass the smallest id of the previous page as before. With before =
// 50 and limit = 20, up to 20 notifications with ids 49 downward come back; an empty before starts
// from the newest.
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
          "SELECT COUNT(*) AS count FROM notifications WHERE owner_id = ? AND read_at IS NULL AND "
          "(? IS "
          "NULL OR inbox_group = ?)",
          {ownerId, nullable(group), nullable(group)})
      ->integer("count");
}

// COALESCE keeps an earlier read_at, so marking twice does not move it; an id owned by someone
// else matches no row.
void SqliteInboxStore::markRead(int64_t ownerId, int64_t notificationId,
                                const std::string& readAt) {
  db_.execute(
      "UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE id = ? AND owner_id = ?",
      {readAt, notificationId, ownerId});
}

// Same rule across all of the owner's notifications, or only one group when group is given.
void SqliteInboxStore::markAllRead(int64_t ownerId, const std::optional<std::string>& group,
                                   const std::string& readAt) {
  db_.execute(
      "UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE owner_id = ? AND (? IS NULL "
      "OR inbox_group = ?)",
      {readAt, ownerId, nullable(group), nullable(group)});
}

}  // namespace kovani::server
