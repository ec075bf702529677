#pragma once

#include <QByteArray>
#include <optional>

// A file content that names its version at both ends and fills the middle with a pattern of
// that version, so any mix of two versions or a cut-off file is recognised.
inline QByteArray storeVersionText(long version) {
  const QByteArray tag = QByteArray::number(static_cast<qlonglong>(version));
  QByteArray text = "{\"version\":" + tag + ",\"fill\":\"";
  const QByteArray unit = "ä-" + tag + "-";
  while (text.size() < 96 * 1024) text += unit;
  return text + "\",\"end\":" + tag + "}";
}

// The version a file content holds, or nullopt when it is not one whole version.
inline std::optional<long> storeVersionOf(const QByteArray& text) {
  const QByteArray prefix = "{\"version\":";
  if (!text.startsWith(prefix)) return std::nullopt;
  const qsizetype comma = text.indexOf(',', prefix.size());
  bool ok = false;
  const long version = text.mid(prefix.size(), comma - prefix.size()).toLong(&ok);
  if (!ok || text != storeVersionText(version)) return std::nullopt;
  return version;
}
