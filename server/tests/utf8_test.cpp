#include "text/utf8.h"

#include <gtest/gtest.h>

using namespace kovani::server;

TEST(Utf8, WellFormedPrefixNeverCutsALetterNorKeepsBadBytes) {
  const std::string replacement = "\xEF\xBF\xBD";
  const std::string x39(39, 'x');
  const std::tuple<std::string, size_t, std::string> cases[] = {
      {"plain", 40, "plain"},
      {x39 + "é", 40, x39},  // é would end at byte 41
      {x39 + "é", 41, x39 + "é"},
      {"ab𝄞", 5, "ab"},                                               // four bytes never split
      {"\xFF", 40, replacement},                                      // %FF in a query name
      {"a\xC3", 40, "a" + replacement},                               // a letter cut short
      {"\xC0\xAF", 40, replacement + replacement},                    // an overlong slash
      {"\xED\xA0\x80", 40, replacement + replacement + replacement},  // a lone surrogate
      {"\xF4\x90\x80\x80", 40,
       replacement + replacement + replacement + replacement},  // past U+10FFFF
      {"\xFF\xFF", 4, replacement},                             // replacements are never cut either
  };
  for (const auto& [text, maxBytes, expected] : cases)
    EXPECT_EQ(wellFormedPrefix(text, maxBytes), expected) << text;
}
