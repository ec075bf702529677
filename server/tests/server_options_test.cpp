#include <gtest/gtest.h>

#include "server_options.h"

using kovani::server::OptionsError;
using kovani::server::parseServerOptions;

TEST(ServerOptions, DefaultsAndOverrides) {
  auto plain = parseServerOptions({});
  ASSERT_TRUE(plain.options);
  EXPECT_EQ(plain.options->port, 3022);

  auto set = parseServerOptions({"--port", "4000", "--db", "/tmp/x.sqlite3"});
  ASSERT_TRUE(set.options);
  EXPECT_EQ(set.options->port, 4000);
  EXPECT_EQ(set.options->databasePath, "/tmp/x.sqlite3");
}

TEST(ServerOptions, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    OptionsError error;
  };
  const Case cases[] = {
      {{"--prot", "1"}, OptionsError::unknown_option},
      {{"--port"}, OptionsError::missing_value},
      {{"--port", "0"}, OptionsError::bad_port},
      {{"--port", "65536"}, OptionsError::bad_port},
      {{"--port", "30x"}, OptionsError::bad_port},
  };
  for (const auto& c : cases) {
    auto parsed = parseServerOptions(c.arguments);
    EXPECT_FALSE(parsed.options) << c.arguments[0];
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(*parsed.error, c.error) << c.arguments[0];
  }
}
