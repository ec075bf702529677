#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kovani::server {

// Settings of one run of the service, taken from its command line.
struct ServerOptions {
  int port = 3022;
  std::string databasePath = ".kovani/kovani.sqlite3";
  bool showHelp = false;
};

// Why a command line was refused.
enum class OptionsError { unknown_option, missing_value, bad_port };

struct ParsedOptions {
  std::optional<ServerOptions> options;
  std::optional<OptionsError> error;
  std::string offendingArgument;  // the argument the error is about
};

// Reads `--port N`, `--db PATH` and `--help` (arguments without the program name).
ParsedOptions parseServerOptions(const std::vector<std::string>& arguments);

// The text `kovani-server --help` prints.
std::string serverUsage();

}  // namespace kovani::server
