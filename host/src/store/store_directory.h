#pragma once

#include <QString>

namespace kovani::store {

// The per-user folder of the desk's files, named by the application identifier: the roaming
// application data folder on Windows, the XDG data home on Linux, Application Support on
// macOS. Empty when the system does not say where that is. Not created here; writers create
// it with its parents when they first write.
QString storeDirectory();

// True for a plain file name the page may use inside the store directory: 1 to 128
// characters from A-Z, a-z, 0-9, ".", "_" and "-", not starting with ".", ending in ".json".
bool isStoreFileName(const QString& name);

}  // namespace kovani::store
