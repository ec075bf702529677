#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kovani::server::craft {

// The library of literary devices the craft panel reads: five collections of devices, each
// device a short page for a working poet (what it is, how to spot it, how to write it, lines
// that show it, and questions readers ask). The texts live in server/craft-library and are
// compiled into the service at build time; nothing is read from disk at run time.

// A line that shows a device, from a public-domain poem.
struct DeviceExample {
  std::string_view lineExcerpt;  // verse lines joined by " / "
  std::string_view why;          // how the line shows the device
  std::string_view poemTitle;
  std::string_view poetName;
};

struct DeviceQuestion {
  std::string_view question;
  std::string_view answerMd;
};

struct Device {
  std::string_view slug;
  std::string_view name;
  std::string_view introMd;
  std::string_view howToSpotMd;
  std::string_view howToWriteMd;
  std::span<const DeviceExample> examples;
  std::span<const DeviceQuestion> faq;
};

// One collection ("sound", "figurative", "rhetorical", "structural", "meter") and its devices
// in reading order.
struct DeviceCollection {
  std::string_view key;
  std::string_view label;
  std::span<const Device> devices;
};

// The collections in the order the desk shows them. Defined by the generated source.
std::span<const DeviceCollection> deviceCollections();

// Whether `slug` is a craft slug: 1 to 80 characters of lower-case letters and digits in groups
// joined by single hyphens.
bool isCraftSlug(std::string_view slug);

// The device called `slug`, or nullptr when the slug is malformed or names no device.
const Device* findDevice(std::string_view slug);

// The public page of a device on the service's site: "/devices/<slug>/".
std::string devicePath(std::string_view slug);

// The library as the desk reads it: {collections:[{key, label, devices:[{slug, name, path}]}]}.
nlohmann::json deviceLibraryRecord();

// The page of the device called `slug`: {slug, name, path, introMd, howToSpotMd, howToWriteMd,
// examples:[{lineExcerpt, why, poemTitle, poetName, poemPath}], faq:[{q, a}]}; nullopt when the
// slug is malformed or names no device. The service has no poem pages, so poemPath is null.
std::optional<nlohmann::json> devicePageRecord(std::string_view slug);

}  // namespace kovani::server::craft
