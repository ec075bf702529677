#include <gtest/gtest.h>

#include "text/document_text.h"

using namespace kovani::server;
using nlohmann::json;

TEST(DocumentText, TextFormOfDocuments) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type":"doc","content":[{"type":"paragraph"}]})", ""},
      {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph"},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]})", "a\n\nb"},
      {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"hardBreak"},{"type":"text","text":"b","marks":[{"type":"bold"}]}]}]})", "a\nb"},
      {R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"One"}]},{"type":"sceneBreak"}]})", "One\n* * *"},
      {R"({"type":"page","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]})", ""},
      {R"({"type":"doc","content":"nope"})", ""},
      {R"([1,2])", ""},
  };
  for (const auto& [document, text] : cases) EXPECT_EQ(textForm(json::parse(document)), text) << document;
}

TEST(DocumentText, DeepNestingRendersNothingBeyondTheLimit) {
  json node = {{"type", "text"}, {"text", "deep"}};
  for (int i = 0; i < 70; ++i) node = {{"type", "paragraph"}, {"content", json::array({node})}};
  EXPECT_EQ(textForm({{"type", "doc"}, {"content", json::array({node})}}), "");
}

TEST(DocumentText, DocumentOfTextRoundTrips) {
  for (const char* text : {"", "a", "a\n\nb", "* * *", "line\r\nnext"}) {
    const json document = documentOfText(text);
    EXPECT_TRUE(isDocument(document));
    EXPECT_EQ(textForm(document), text);
  }
  EXPECT_EQ(documentOfText(""), json::parse(R"({"type":"doc","content":[{"type":"paragraph"}]})"));
}

TEST(DocumentText, LengthsAndTitles) {
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("Łódź"), 4u);
  EXPECT_EQ(utf16Length("✍️"), 2u);      // U+270D U+FE0F
  EXPECT_EQ(utf16Length("𝄞"), 2u);        // one astral code point: a surrogate pair

  const std::string long250(250, 'x');
  const std::pair<std::string, std::string> titles[] = {
      {"   ", "Untitled draft"},
      {"", "Untitled draft"},
      {"  Rain  ", "Rain"},
      {"\xC2\xA0Rain\xE3\x80\x80", "Rain"},  // no-break and ideographic spaces trim like JavaScript's
      {long250, std::string(200, 'x')},
      {std::string(199, 'x') + " y", std::string(199, 'x')},
      {std::string(199, 'x') + "𝄞", std::string(199, 'x')},  // never half a surrogate pair
  };
  for (const auto& [title, stored] : titles) EXPECT_EQ(normalisedTitle(title), stored) << title;
  EXPECT_EQ(pieceLimit("poem"), 20000u);
  EXPECT_EQ(pieceLimit("story"), 60000u);
}

TEST(DocumentText, DocumentContract) {
  json blocks = json::array();
  for (int i = 0; i < 8000; ++i) blocks.push_back({{"type", "paragraph"}});
  EXPECT_TRUE(isDocument({{"type", "doc"}, {"content", blocks}, {"extra", 1}}));
  blocks.push_back({{"type", "paragraph"}});
  EXPECT_FALSE(isDocument({{"type", "doc"}, {"content", blocks}}));
  EXPECT_FALSE(isDocument(json::parse(R"({"type":"doc"})")));
  EXPECT_FALSE(isDocument(json::parse(R"("doc")")));
}
