/*
 * Parses the command line into one of three commands: help, serve or user add. A parse error
 * records the error kind and the argument that caused it. Options are read as pairs in order, so a
 * later repeat of an option overrides an earlier one. Defaults that depend on other options, such
 * as the serve origin, are filled in only after every option has been read.
 */
#include "server_options.h"

#include <charconv>

namespace kovani::server {

namespace {

std::optional<int> parsePort(const std::string& text) {
  int value = 0;
  const auto* end = text.data() + text.size();
  // from_chars takes no leading whitespace or '+', and the ptr check refuses trailing text, so
  // "80x" and " 80" fail, as does any port outside 1–65535.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > 65535) return std::nullopt;
  return value;
}

ParsedCommand refused(OptionsError error, std::string argument) {
  return {std::nullopt, error, std::move(argument)};
}

}  // namespace

ParsedCommand parseServerCommand(const std::vector<std::string>& arguments) {
  // With no arguments at all, the help command is returned.
  if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h" ||
      arguments[0] == "help") {
    return {HelpCommand{}, std::nullopt, {}};
  }
  size_t next = 1;
  ServeCommand serve;
  UserAddCommand userAdd;
  const bool isServe = arguments[0] == "serve";
  if (!isServe) {
    // "user" alone, or "user" followed by anything but "add", is refused as an unknown command,
    // and arguments[0] is reported.
    if (arguments[0] != "user" || arguments.size() < 2 || arguments[1] != "add") {
      return refused(OptionsError::unknown_command, arguments[0]);
    }
    next = 2;
  }
  for (size_t i = next; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // A help flag after the command wins only if every option before it parsed: "--port x --help"
    // still fails with bad_port.
    if (option == "--help" || option == "-h") return {HelpCommand{}, std::nullopt, {}};
    // Each command accepts its own options, so "--port" under user add is refused as an unknown
    // option.
    const bool known = isServe ? (option == "--port" || option == "--db" || option == "--bind" ||
                                  option == "--origin")
                               : (option == "--db" || option == "--email" || option == "--plan");
    if (!known) return refused(OptionsError::unknown_option, option);
    if (i + 1 >= arguments.size()) return refused(OptionsError::missing_value, option);
    // The next argument is taken as the value whatever it looks like, so "--db --port" sets the
    // database path to "--port".
    const std::string& value = arguments[++i];
    if (option == "--port") {
      const auto port = parsePort(value);
      if (!port) return refused(OptionsError::bad_port, value);
      serve.port = *port;
    } else if (option == "--db") {
      // Both commands get the path, so whichever one is returned carries it.
      serve.databasePath = userAdd.databasePath = value;
    } else if (option == "--bind") {
      serve.bindAddress = value;
    } else if (option == "--origin") {
      serve.origin = value;
    } else if (option == "--email") {
      userAdd.email = value;
    } else if (option == "--plan") {
      userAdd.plan = value;
    }
  }
  if (isServe) {
    if (serve.origin.empty()) serve.origin = "http://localhost:" + std::to_string(serve.port);
    return {serve, std::nullopt, {}};
  }
  // An email is the one required option; the plan is taken as given here.
  if (userAdd.email.empty()) return refused(OptionsError::missing_email, "--email");
  return {userAdd, std::nullopt, {}};
}

std::string serverUsage() {
  return "Usage:\n"
         "  kovani-server serve [--port N] [--db PATH] [--bind ADDRESS] [--origin URL]\n"
         "      Serves the Kovani service (default port 3022 on 127.0.0.1, database "
         ".kovani/kovani.sqlite3).\n"
         "      --origin is the service's public origin used in the links it makes\n"
         "      (default http://localhost:PORT). Sign-in links go to outbox.log beside the "
         "database.\n"
         "  kovani-server user add --email EMAIL [--plan PLAN] [--db PATH]\n"
         "      Creates an account; reads its password from the first line of standard input.\n"
         "      Plans: free, starter, plus, pro, student, teacher.\n"
         "  kovani-server --help\n";
}

}  // namespace kovani::server
