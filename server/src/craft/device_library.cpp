/*
 * Turns the compiled-in collections from deviceCollections into JSON records for the desk. A slug
 * is checked by isCraftSlug before any lookup. findDevice then scans every collection in order.
 * Each record copies its text views into JSON strings of its own.
 */
#include "craft/device_library.h"

namespace kovani::server::craft {

using nlohmann::json;

namespace {

bool isSlugCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Copies the view into a std::string, so the JSON value owns its text.
json text(std::string_view value) { return std::string(value); }

}  // namespace

bool isCraftSlug(std::string_view slug) {
  if (slug.empty() || slug.size() > 80) return false;
  // Edge hyphens are refused here. This is what keeps slug[at - 1] below from reading before the
  // start, because index 0 is never a hyphen by then.
  if (slug.front() == '-' || slug.back() == '-') return false;
  for (size_t at = 0; at < slug.size(); ++at) {
    const char c = slug[at];
    if (c == '-') {
      // A second hyphen in a row ("a--b") is refused; a single one between groups is allowed.
      if (slug[at - 1] == '-') return false;
    } else if (!isSlugCharacter(c)) {
      return false;
    }
  }
  return true;
}

const Device* findDevice(std::string_view slug) {
  if (!isCraftSlug(slug)) return nullptr;
  // Linear scan in collection order; if a slug appeared twice, the first device found would win.
  for (const DeviceCollection& collection : deviceCollections()) {
    for (const Device& device : collection.devices) {
      if (device.slug == slug) return &device;
    }
  }
  return nullptr;
}

std::string devicePath(std::string_view slug) { return "/devices/" + std::string(slug) + "/"; }

json deviceLibraryRecord() {
  json collections = json::array();
  for (const DeviceCollection& collection : deviceCollections()) {
    json devices = json::array();
    for (const Device& device : collection.devices) {
      // The path is built from the slug, not stored, so it always matches devicePath.
      devices.push_back({{"slug", text(device.slug)},
                         {"name", text(device.name)},
                         {"path", devicePath(device.slug)}});
    }
    collections.push_back(
        {{"key", text(collection.key)}, {"label", text(collection.label)}, {"devices", devices}});
  }
  return {{"collections", collections}};
}

std::optional<json> devicePageRecord(std::string_view slug) {
  const Device* device = findDevice(slug);
  if (!device) return std::nullopt;
  json examples = json::array();
  for (const DeviceExample& example : device->examples) {
    examples.push_back({{"lineExcerpt", text(example.lineExcerpt)},
                        {"why", text(example.why)},
                        {"poemTitle", text(example.poemTitle)},
                        {"poetName", text(example.poetName)},
                        {"poemPath", nullptr}});
  }
  json faq = json::array();
  for (const DeviceQuestion& entry : device->faq) {
    // The FAQ is written with the short keys q and a that the page record promises.
    faq.push_back({{"q", text(entry.question)}, {"a", text(entry.answerMd)}});
  }
  return json{{"slug", text(device->slug)},
              {"name", text(device->name)},
              {"path", devicePath(device->slug)},
              {"introMd", text(device->introMd)},
              {"howToSpotMd", text(device->howToSpotMd)},
              {"howToWriteMd", text(device->howToWriteMd)},
              {"examples", examples},
              {"faq", faq}};
}

}  // namespace kovani::server::craft
