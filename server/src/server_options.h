#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kovani::server {

// `kovani-server serve …`: run the service.
struct ServeCommand {
  int port = 3022;
  std::string databasePath = ".kovani/kovani.sqlite3";
  std::string bindAddress = "127.0.0.1";
  std::string origin;  // public origin for links; "http://localhost:PORT" when empty
};

// `kovani-server user add …`: create an account (password on standard input).
struct UserAddCommand {
  std::string databasePath = ".kovani/kovani.sqlite3";
  std::string email;
  std::string plan = "free";
};

struct HelpCommand {};

using ServerCommand = std::variant<HelpCommand, ServeCommand, UserAddCommand>;

// Why a command line was refused.
enum class OptionsError { unknown_command, unknown_option, missing_value, bad_port, missing_email };

struct ParsedCommand {
  std::optional<ServerCommand> command;
  std::optional<OptionsError> error;
  std::string offendingArgument;  // the argument the error is about
};

// Reads the command line (without the program name).
ParsedCommand parseServerCommand(const std::vector<std::string>& arguments);

// The text `kovani-server --help` prints.
std::string serverUsage();

}  // namespace kovani::server
