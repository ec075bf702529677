// Test helper: rewrites one desk store file over and over with versions 1, 2, 3, … until it is
// killed. Each version is large enough that a torn write would show (see storeVersionText).
#include <QCoreApplication>

#include "store/atomic_store.h"
#include "store_version_text.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 2;
  const QString directory = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  const long first = std::atol(argv[3]);
  for (long version = first;; ++version) {
    if (!kovani::store::atomicReplace(directory, name, storeVersionText(version))) return 1;
  }
}
