#pragma once

#include <QString>

namespace kovani::store {

// True for a desk store file name: "kovani-desk-" + 8 lower-case hex digits + "-" +
// 8 lower-case hex digits + ".json" (34 characters).
bool isDeskStoreFileName(const QString& name);

}  // namespace kovani::store
