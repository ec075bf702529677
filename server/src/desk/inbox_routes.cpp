/*
 * Exposes the inbox over HTTP. GET checks every query parameter and answers a page of
 * notifications with unread counts. POST marks read either a list of ids or everything, optionally
 * only in one group. Both map between request JSON and the inbox operations, and
 * notificationRecord shapes each stored notification for the answer.
 */
#include "desk/desk_routes.h"
#include "desk/inbox.h"
#include "http/api_error.h"
#include "http/json_body.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kInbox = "/api/v1/community/inbox/";

json notificationRecord(const Notification& notification) {
  // An actor is answered only when it has a handle; a name without a handle leaves actor null. A
  // piece needs its handle, and a missing slug is sent as an empty string. The payload is stored
  // as JSON text and answered parsed.
  return {{"id", notification.id},
          {"createdAt", notification.createdAt},
          {"readAt", valueOrNull(notification.readAt)},
          {"actor", notification.actorHandle ? json{{"name", valueOrNull(notification.actorName)},
                                                    {"handle", *notification.actorHandle}}
                                             : json(nullptr)},
          {"targetType", valueOrNull(notification.targetType)},
          {"piece", notification.pieceHandle ? json{{"handle", *notification.pieceHandle},
                                                    {"slug", notification.pieceSlug.value_or("")}}
                                             : json(nullptr)},
          {"kind", notification.kind},
          {"payload", parseStoredJson(notification.payloadJson)}};
}

Reply getInbox(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  std::optional<std::string> group;
  std::optional<int64_t> before;
  // Without a limit parameter, a page holds up to 20 notifications; a sent limit may range from 1
  // to 50.
  int64_t limit = 20;
  for (const auto& [name, value] : request.http.params) {
    // At most 10 digits keeps stoll within int64 before the range checks. Empty values, signs and
    // spaces fail here.
    const bool digits = !value.empty() && value.size() <= 10 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    // Any other parameter name, an unknown group, or an out-of-range number is refused by the else
    // branch below, so no parameter is ignored.
    if (name == "group" && (value == "updates" || value == "readers")) {
      group = value;
    } else if (name == "before" && digits && std::stoll(value) >= 1 &&
               std::stoll(value) <= 2147483647) {
      before = std::stoll(value);
    } else if (name == "limit" && digits && std::stoll(value) >= 1 && std::stoll(value) <= 50) {
      limit = std::stoll(value);
    } else {
      // Parameters are read in turn, so a repeated one is checked again and the last accepted
      // value is the one used.
      refuseField(name, "Not an allowed query parameter or value.");
    }
  }
  const InboxPage page = readInbox(context.storage(), userId, group, before, limit);
  json items = json::array();
  for (const Notification& notification : page.items)
    items.push_back(notificationRecord(notification));
  return Reply{200,
               {{"items", items},
                {"nextBefore", valueOrNull(page.nextBefore)},
                {"unread",
                 {{"total", page.unreadTotal},
                  {"updates", page.unreadUpdates},
                  {"readers", page.unreadReaders}}}}};
}

Reply postInbox(ServiceContext& context, const RouteRequest& request) {
  const int64_t userId = context.authenticatedUser(request.http);
  const JsonBody body = JsonBody::parse(request.http.body);
  // The presence of ids picks the mode, and with it no other field is allowed.
  if (body.has("ids")) {
    body.allowOnly({"ids"});
    const json& sent = body.raw()["ids"];
    if (!sent.is_array() || sent.empty() || sent.size() > 100)
      refuseField("ids", "Expected 1 to 100 identifiers.");
    std::vector<int64_t> ids;
    for (const json& id : sent) {
      // Every id is checked before any is marked, so one bad id marks nothing.
      if (!id.is_number_integer() || id.get<int64_t>() < 1 || id.get<int64_t>() > 2147483647) {
        refuseField("ids", "Expected identifiers.");
      }
      ids.push_back(id.get<int64_t>());
    }
    markRead(context.storage(), userId, ids);
  } else {
    body.allowOnly({"all", "group"});
    // all must be true; false is refused rather than treated as a request that marks nothing.
    if (!body.boolean("all")) refuseField("all", "Expected true.");
    // Without a group, both groups are marked.
    markAllRead(context.storage(), userId, body.optionalOneOf("group", {"updates", "readers"}));
  }
  return Reply{200, {{"ok", true}}};
}

}  // namespace

void addInboxRoutes(Router& router, ServiceContext& context) {
  router.add("GET", kInbox, routeWith(context, getInbox));
  router.add("POST", kInbox, routeWith(context, postInbox));
}

}  // namespace kovani::server
