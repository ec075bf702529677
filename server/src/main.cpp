// kovani-server: the Kovani service. Accounts, drafts and tools arrive in later work;
// for now it parses its options and answers --help.
#include <iostream>

#include "server_options.h"

int main(int argc, char** argv) {
  using namespace kovani::server;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  ParsedOptions parsed = parseServerOptions(arguments);
  if (!parsed.options) {
    std::cerr << "kovani-server: cannot use argument '" << parsed.offendingArgument << "'\n"
              << serverUsage();
    return 2;
  }
  if (parsed.options->showHelp) {
    std::cout << serverUsage();
    return 0;
  }
  std::cerr << "kovani-server: the service routes are not built yet\n";
  return 1;
}
