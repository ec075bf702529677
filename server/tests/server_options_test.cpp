#include "server_options.h"

#include <gtest/gtest.h>

using namespace kovani::server;

TEST(ServerOptions, ReadsServeAndUserAdd) {
  auto plain = parseServerCommand({"serve"});
  ASSERT_TRUE(plain.command);
  const auto& defaults = std::get<ServeCommand>(*plain.command);
  EXPECT_EQ(defaults.port, 3022);
  EXPECT_EQ(defaults.bindAddress, "127.0.0.1");
  EXPECT_EQ(defaults.origin, "http://localhost:3022");

  auto set = parseServerCommand(
      {"serve", "--port", "4000", "--db", "/tmp/x.sqlite3", "--origin", "https://k.example"});
  ASSERT_TRUE(set.command);
  const auto& serve = std::get<ServeCommand>(*set.command);
  EXPECT_EQ(serve.port, 4000);
  EXPECT_EQ(serve.databasePath, "/tmp/x.sqlite3");
  EXPECT_EQ(serve.origin, "https://k.example");

  auto user = parseServerCommand(
      {"user", "add", "--email", "a@b.example", "--plan", "pro", "--db", "d.sqlite3"});
  ASSERT_TRUE(user.command);
  const auto& add = std::get<UserAddCommand>(*user.command);
  EXPECT_EQ(add.email, "a@b.example");
  EXPECT_EQ(add.plan, "pro");
  EXPECT_EQ(add.databasePath, "d.sqlite3");

  for (const auto& help :
       std::vector<std::vector<std::string>>{{}, {"--help"}, {"serve", "--help"}}) {
    auto parsed = parseServerCommand(help);
    ASSERT_TRUE(parsed.command);
    EXPECT_TRUE(std::holds_alternative<HelpCommand>(*parsed.command));
  }
}

TEST(ServerOptions, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    OptionsError error;
  };
  const Case cases[] = {
      {{"launch"}, OptionsError::unknown_command},
      {{"user", "remove"}, OptionsError::unknown_command},
      {{"serve", "--prot", "1"}, OptionsError::unknown_option},
      {{"serve", "--email", "a@b"}, OptionsError::unknown_option},
      {{"user", "add", "--port", "1"}, OptionsError::unknown_option},
      {{"serve", "--port"}, OptionsError::missing_value},
      {{"serve", "--port", "0"}, OptionsError::bad_port},
      {{"serve", "--port", "65536"}, OptionsError::bad_port},
      {{"serve", "--port", "30x"}, OptionsError::bad_port},
      {{"user", "add"}, OptionsError::missing_email},
  };
  for (const auto& c : cases) {
    auto parsed = parseServerCommand(c.arguments);
    EXPECT_FALSE(parsed.command) << c.arguments.back();
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(*parsed.error, c.error) << c.arguments.back();
  }
}
