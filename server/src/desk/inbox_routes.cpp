#include "desk/desk_routes.h"
#include "http/api_error.h"
#include "http/json_body.h"

namespace kovani::server {

using nlohmann::json;

namespace {

const std::string kInbox = "/api/v1/community/inbox/";

json notificationRecord(const Notification& notification) {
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

Reply readInbox(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  std::optional<std::string> group;
  std::optional<int64_t> before;
  int64_t limit = 20;
  for (const auto& [name, value] : request.params) {
    const bool digits = !value.empty() && value.size() <= 10 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    if (name == "group" && (value == "updates" || value == "readers")) {
      group = value;
    } else if (name == "before" && digits && std::stoll(value) >= 1 &&
               std::stoll(value) <= 2147483647) {
      before = std::stoll(value);
    } else if (name == "limit" && digits && std::stoll(value) >= 1 && std::stoll(value) <= 50) {
      limit = std::stoll(value);
    } else {
      refuseField(name, "Not an allowed query parameter or value.");
    }
  }
  InboxStore& inbox = context.storage().inbox();
  // One more than the page tells whether another page follows.
  const std::vector<Notification> found = inbox.page(userId, group, before, limit + 1);
  json items = json::array();
  for (size_t i = 0; i < found.size() && static_cast<int64_t>(i) < limit; ++i)
    items.push_back(notificationRecord(found[i]));
  const json nextBefore =
      static_cast<int64_t>(found.size()) > limit ? json(items.back()["id"]) : json(nullptr);
  return Reply{200,
               {{"items", items},
                {"nextBefore", nextBefore},
                {"unread",
                 {{"total", inbox.countUnread(userId, std::nullopt)},
                  {"updates", inbox.countUnread(userId, "updates")},
                  {"readers", inbox.countUnread(userId, "readers")}}}}};
}

Reply markInboxRead(ServiceContext& context, const httplib::Request& request) {
  const int64_t userId = context.authenticatedUser(request);
  const JsonBody body = JsonBody::parse(request.body);
  Storage& storage = context.storage();
  const std::string now = isoNow();
  if (body.has("ids")) {
    body.allowOnly({"ids"});
    const json& ids = body.raw()["ids"];
    if (!ids.is_array() || ids.empty() || ids.size() > 100)
      refuseField("ids", "Expected 1 to 100 identifiers.");
    for (const json& id : ids) {
      if (!id.is_number_integer() || id.get<int64_t>() < 1 || id.get<int64_t>() > 2147483647) {
        refuseField("ids", "Expected identifiers.");
      }
    }
    storage.transaction([&] {
      for (const json& id : ids) storage.inbox().markRead(userId, id.get<int64_t>(), now);
    });
  } else {
    body.allowOnly({"all", "group"});
    if (!body.boolean("all")) refuseField("all", "Expected true.");
    storage.inbox().markAllRead(userId, body.optionalOneOf("group", {"updates", "readers"}), now);
  }
  return Reply{200, {{"ok", true}}};
}

}  // namespace

void addInboxRoutes(Router& router, ServiceContext& context) {
  router.add("GET", kInbox, routeWith(context, readInbox));
  router.add("POST", kInbox, routeWith(context, markInboxRead));
}

}  // namespace kovani::server
