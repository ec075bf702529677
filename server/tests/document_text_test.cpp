/*
 * Tests the conversion between editor documents (JSON nodes with a type and content) and plain
 * text. textForm reads a doc node's blocks as lines, and documentOfText builds a document from
 * text. isDocument and contractDocument check and prune the document's shape. Further helpers
 * measure UTF-16 length, normalise titles and size limits. Each test feeds in a JSON value or a
 * string and compares the result with a fixed expectation, and the round-trip and contract tests
 * also confirm that textForm gives the same text before and after conversion.
 */
#include "text/document_text.h"

#include <gtest/gtest.h>

using namespace kovani::server;
using nlohmann::json;

TEST(DocumentText, TextFormOfDocuments) {
  // Each pair is a document and its expected text. Blocks join with one line feed, so an empty
  // paragraph between a and b gives a\n\nb. A hardBreak is a line feed inside a block, marks leave
  // the text alone, and a sceneBreak reads as * * *. A root whose type is not doc, content that is
  // not an array, and a root that is not an object all give the empty string.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type":"doc","content":[{"type":"paragraph"}]})", ""},
      {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph"},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]})",
       "a\n\nb"},
      {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"hardBreak"},{"type":"text","text":"b","marks":[{"type":"bold"}]}]}]})",
       "a\nb"},
      {R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"One"}]},{"type":"sceneBreak"}]})",
       "One\n* * *"},
      {R"({"type":"page","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]})",
       ""},
      {R"({"type":"doc","content":"nope"})", ""},
      {R"([1,2])", ""},
  };
  // The document string is streamed on failure, so the message shows which input failed.
  for (const auto& [document, text] : cases)
    EXPECT_EQ(textForm(json::parse(document)), text) << document;
}

TEST(DocumentText, DeepNestingRendersNothingBeyondTheLimit) {
  json node = {{"type", "text"}, {"text", "deep"}};
  // Wraps the text node in 70 paragraphs. That is past the depth textForm renders, so the word
  // inside contributes nothing and the whole result is empty.
  for (int i = 0; i < 70; ++i) node = {{"type", "paragraph"}, {"content", json::array({node})}};
  EXPECT_EQ(textForm({{"type", "doc"}, {"content", json::array({node})}}), "");
}

TEST(DocumentText, DocumentOfTextRoundTrips) {
  // Each text must come back unchanged from textForm after documentOfText, and the document built
  // must pass isDocument. The CR LF case shows the line ending survives as written rather than
  // being normalised.
  for (const char* text : {"", "a", "a\n\nb", "* * *", "line\r\nnext"}) {
    const json document = documentOfText(text);
    EXPECT_TRUE(isDocument(document));
    EXPECT_EQ(textForm(document), text);
  }
  // Empty text still yields one empty paragraph, the same document the first TextFormOfDocuments
  // case reads as empty.
  EXPECT_EQ(documentOfText(""), json::parse(R"({"type":"doc","content":[{"type":"paragraph"}]})"));
}

TEST(DocumentText, LengthsAndTitles) {
  EXPECT_EQ(utf16Length("abc"), 3u);
  // Counts UTF-16 code units, not bytes, so each of these four letters is one unit even though the
  // accented ones take two UTF-8 bytes.
  EXPECT_EQ(utf16Length("Łódź"), 4u);
  EXPECT_EQ(utf16Length("✍️"), 2u);  // U+270D U+FE0F
  EXPECT_EQ(utf16Length("𝄞"), 2u);       // one astral code point: a surrogate pair

  const std::string long250(250, 'x');
  // Blank titles become Untitled draft, and whitespace at both ends is trimmed. The result is cut
  // to 200 UTF-16 units and trimmed again after the cut, so 199 x's plus " y" loses the trailing
  // space. The cut never splits a surrogate pair, so 199 x's plus an astral character stops at
  // 199.
  const std::pair<std::string, std::string> titles[] = {
      {"   ", "Untitled draft"},
      {"", "Untitled draft"},
      {"  Rain  ", "Rain"},
      {"\xC2\xA0Rain\xE3\x80\x80",
       "Rain"},  // no-break and ideographic spaces trim like JavaScript's
      {long250, std::string(200, 'x')},
      {std::string(199, 'x') + " y", std::string(199, 'x')},
      {std::string(199, 'x') + "𝄞", std::string(199, 'x')},  // never half a surrogate pair
  };
  for (const auto& [title, stored] : titles) EXPECT_EQ(normalisedTitle(title), stored) << title;
  // Poems and stories get different text limits.
  EXPECT_EQ(pieceLimit("poem"), 20000u);
  EXPECT_EQ(pieceLimit("story"), 60000u);
}

TEST(DocumentText, DocumentContract) {
  json blocks = json::array();
  // 8000 paragraphs is the most a document may hold. 8000 pass even with an unknown top-level key,
  // and the 8001st block fails.
  for (int i = 0; i < 8000; ++i) blocks.push_back({{"type", "paragraph"}});
  EXPECT_TRUE(isDocument({{"type", "doc"}, {"content", blocks}, {"extra", 1}}));
  blocks.push_back({{"type", "paragraph"}});
  EXPECT_FALSE(isDocument({{"type", "doc"}, {"content", blocks}}));
  // A doc without a content array, or a bare string, is not a document.
  EXPECT_FALSE(isDocument(json::parse(R"({"type":"doc"})")));
  EXPECT_FALSE(isDocument(json::parse(R"("doc")")));
}

TEST(DocumentText, ContractDocumentKeepsWhatTheContractNames) {
  const std::pair<const char*, const char*> cases[] = {
      // Unknown members of entries, marks and attributes go; the top node's keys stay.
      {R"({"type":"doc","attrs":{"lang":"en"},"content":[{"type":"paragraph","id":"p","content":[{"type":"text","text":"a","marks":[{"type":"italic","attrs":{}},{"type":"link"},{"type":"bold"},{"type":"bold"}],"x":1}]}]})",
       R"({"type":"doc","attrs":{"lang":"en"},"content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"bold"},{"type":"italic"}]}]}]})"},
      // Headings keep a level of 2 or 3 only.
      {R"({"type":"doc","content":[{"type":"heading","attrs":{"level":3,"id":"h"}},{"type":"heading","attrs":{"level":9}}]})",
       R"({"type":"doc","content":[{"type":"heading","attrs":{"level":3}},{"type":"heading"}]})"},
      // Atomic nodes lose their content; empty text and entries that are not nodes go, but a
      // top-level entry keeps its line.
      {R"({"type":"doc","content":[{"type":"sceneBreak","content":[{"type":"text","text":"x"}]},7,{"type":"paragraph","content":[{"type":"text","text":""},{"type":"hardBreak","marks":[]},"s"]}]})",
       R"({"type":"doc","content":[{"type":"sceneBreak"},{},{"type":"paragraph","content":[{"type":"hardBreak"}]}]})"},
      // Nodes the contract does not name keep their type and content, which the text form reads.
      {R"({"type":"doc","content":[{"type":"quote","cite":"x","content":[{"type":"text","text":"q"}]}]})",
       R"({"type":"doc","content":[{"type":"quote","content":[{"type":"text","text":"q"}]}]})"},
  };
  for (const auto& [sent, kept] : cases) {
    const json document = json::parse(sent);
    EXPECT_EQ(contractDocument(document), json::parse(kept)) << sent;
    // Pruning never changes the text: each kept document reads the same as the one sent.
    EXPECT_EQ(textForm(contractDocument(document)), textForm(document)) << sent;
  }
}

TEST(DocumentText, ContractDocumentDropsWhatTheTextFormCannotReach) {
  json node = {{"type", "text"}, {"text", "deep"}};
  for (int i = 0; i < 70; ++i) node = {{"type", "paragraph"}, {"content", json::array({node})}};
  const json kept = contractDocument({{"type", "doc"}, {"content", json::array({node})}});
  // Uses the same 70-deep nesting as DeepNestingRendersNothingBeyondTheLimit. contractDocument
  // drops what textForm cannot reach, so the word deep is absent from the whole dump.
  EXPECT_EQ(kept.dump().find("deep"), std::string::npos);
}

TEST(DocumentText, DocumentByteLimitGrowsWithTheText) {
  // The first argument counts blocks and the second characters. With neither, the limit is the
  // 16384-byte base.
  EXPECT_EQ(documentByteLimit(0, 0), 16384u);
  // One block and 10 characters give 16384 + 96 × 11, so each block and each character adds 96
  // bytes.
  EXPECT_EQ(documentByteLimit(1, 10), 16384u + 96 * 11);
  // The richest line the editor makes: each character its own text node with both marks.
  json inline_ = json::array();
  for (int i = 0; i < 20000; ++i) {
    inline_.push_back({{"type", "text"},
                       {"text", "\u0001"},
                       {"marks", {{{"type", "bold"}}, {{"type", "italic"}}}}});
  }
  const json blocks = json::array({{{"type", "paragraph"}, {"content", inline_}}});
  // 20000 one-character text nodes, each carrying bold and italic marks, must still serialise
  // under the limit for one block of 20000 characters.
  EXPECT_LT(blocks.dump().size(), documentByteLimit(1, 20000));
}
