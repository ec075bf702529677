// Test helper: rewrites one desk store file over and over with versions first, first + 1, …
// until it is killed, and prints "wrote N" on standard output after each replace of version N
// has finished, so the test can time its kill from a write instead of from process start.
// Each version is large enough that a torn write would show (see storeVersionText).
#include <cstdio>
#include <cstdlib>

#include "store/atomic_store.h"
#include "store_version_text.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const QString directory = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  const long first = std::atol(argv[3]);
  for (long version = first;; ++version) {
    if (!kovani::store::atomicReplace(directory, name, storeVersionText(version))) return 1;
    std::printf("wrote %ld\n", version);
    std::fflush(stdout);
  }
}
