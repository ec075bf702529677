/*
 * Checks that a name has exactly the desk store shape by stripping the fixed prefix and suffix and
 * testing what is left character by character.
 */
#include "store/desk_store_name.h"

namespace kovani::store {

namespace {
bool isLowerHex(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}
}  // namespace

bool isDeskStoreFileName(const QString& name) {
  const QLatin1String prefix("kovani-desk-");
  const QLatin1String suffix(".json");
  if (name.size() < 17 || !name.startsWith(prefix) || !name.endsWith(suffix)) return false;
  const QString groups = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
  // For "kovani-desk-0123abcd-89ef0123.json", groups is "0123abcd-89ef0123": 17 characters with
  // the first dash at index 8.
  if (groups.indexOf(QLatin1Char('-')) != 8 || groups.size() != 17) return false;
  for (qsizetype i = 0; i < groups.size(); ++i) {
    if (i != 8 && !isLowerHex(groups.at(i))) return false;
  }
  return true;
}

}  // namespace kovani::store
