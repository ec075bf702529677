#include "server_options.h"

#include <charconv>

namespace kovani::server {

namespace {

std::optional<int> parsePort(const std::string& text) {
  int value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > 65535) return std::nullopt;
  return value;
}

}  // namespace

ParsedOptions parseServerOptions(const std::vector<std::string>& arguments) {
  ServerOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.showHelp = true;
      continue;
    }
    if (argument != "--port" && argument != "--db") {
      return {std::nullopt, OptionsError::unknown_option, argument};
    }
    if (i + 1 >= arguments.size()) return {std::nullopt, OptionsError::missing_value, argument};
    const std::string& value = arguments[++i];
    if (argument == "--port") {
      auto port = parsePort(value);
      if (!port) return {std::nullopt, OptionsError::bad_port, value};
      options.port = *port;
    } else {
      options.databasePath = value;
    }
  }
  return {options, std::nullopt, {}};
}

std::string serverUsage() {
  return "Usage: kovani-server [--port N] [--db PATH]\n"
         "  --port N    port to listen on at 127.0.0.1 (default 3022)\n"
         "  --db PATH   SQLite database file (default .kovani/kovani.sqlite3)\n"
         "  --help      show this text\n";
}

}  // namespace kovani::server
