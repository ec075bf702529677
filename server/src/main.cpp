// kovani-server: the Kovani service the desk talks to.
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "auth/auth_routes.h"
#include "auth/crypto.h"
#include "craft/device_routes.h"
#include "craft/rhyme_routes.h"
#include "desk/accounts.h"
#include "desk/desk_routes.h"
#include "http/router.h"
#include "poetry/forms.h"
#include "server_options.h"
#include "service_context.h"
#include "store/sqlite/sqlite_storage.h"
#include "tools/tool_routes.h"

namespace {

using namespace kovani::server;

constexpr size_t kMaxBodyBytes = 2 * 1024 * 1024;

std::string outboxBeside(const std::string& databasePath) {
  const std::filesystem::path folder = std::filesystem::path(databasePath).parent_path();
  return (folder.empty() ? std::filesystem::path("outbox.log") : folder / "outbox.log").string();
}

// The data folder holds sign-in links and every writer's text: only the service's user may
// read it. Files and folders the service creates get no group or other bits (see main), and
// files an older version created readable by others are narrowed here.
void makeDataFolder(const std::string& databasePath) {
  const std::filesystem::path folder = std::filesystem::path(databasePath).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder);
  for (const std::string& file :
       {databasePath, databasePath + "-wal", databasePath + "-shm", outboxBeside(databasePath)}) {
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & 077) != 0) {
      ::chmod(file.c_str(), status.st_mode & 0700);
    }
  }
}

int serve(const ServeCommand& command) {
  makeDataFolder(command.databasePath);
  ServiceContext context(command.databasePath, command.origin, outboxBeside(command.databasePath));
  context.storage();  // opens and migrates the database before the first request

  ServiceHttpServer server;
  // Answers are small: send them at once instead of waiting on the peer's delayed ack.
  // Accepted connections inherit these options from the listening socket.
  server.set_socket_options([](socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  Router router(server, kMaxBodyBytes);
  addAuthRoutes(router, context);
  addAccountRoutes(router, context);
  addPreferencesRoutes(router, context);
  addDraftRoutes(router, context);
  addVersionRoutes(router, context);
  addBookRoutes(router, context);
  addTrashRoutes(router, context);
  addInboxRoutes(router, context);
  addToolRoutes(router, context);
  addDeviceRoutes(router, context);
  addRhymeRoutes(router, context);
  poetry::addScaffoldRoutes(router, context);

  if (!server.bindToPort(command.bindAddress, command.port)) {
    std::cerr << "kovani-server: cannot listen on " << command.bindAddress << ":" << command.port
              << "\n";
    return 1;
  }
  std::cout << "listening on " << command.bindAddress << ":" << command.port << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

int addUser(const UserAddCommand& command) {
  if (!isPlan(command.plan)) {
    std::cerr << "kovani-server: unknown plan '" << command.plan << "'\n";
    return 2;
  }
  std::string password;
  std::getline(std::cin, password);
  if (password.empty()) {
    std::cerr << "kovani-server: give the password on standard input\n";
    return 2;
  }
  makeDataFolder(command.databasePath);
  SqliteStorage storage(command.databasePath);
  const auto id = createAccount(storage, command.email, password, command.plan);
  if (!id) {
    std::cerr << "kovani-server: an account with that email exists\n";
    return 1;
  }
  std::cout << *id << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommand parsed = parseServerCommand(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.command) {
    std::cerr << "kovani-server: cannot use argument '" << parsed.offendingArgument << "'\n"
              << serverUsage();
    return 2;
  }
  if (std::holds_alternative<HelpCommand>(*parsed.command)) {
    std::cout << serverUsage();
    return 0;
  }
  // Everything the service creates is its user's alone: the database, its journal files, the
  // outbox of sign-in links and their folder.
  ::umask(077);
  if (!initialiseCrypto()) {
    std::cerr << "kovani-server: libsodium cannot start\n";
    return 1;
  }
  try {
    if (const auto* command = std::get_if<ServeCommand>(&*parsed.command)) return serve(*command);
    return addUser(std::get<UserAddCommand>(*parsed.command));
  } catch (const DatabaseError& error) {
    std::cerr << "kovani-server: database failure: " << error.what << "\n";
    return 1;
  }
}
