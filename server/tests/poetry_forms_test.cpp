/*
 * Tests the poetic-form layer: the scaffolds with their templates, refrains and sestina turn; the
 * helpers that number written lines, compare words, find a ghazal's radif and group rhymes; and
 * each form's checklist. Fixture poems go through the shared poem reader into an analysis, which
 * formChecks judges against a form slug with the shared word reader. expectCheck then finds one
 * rule's check and compares its mark, its observed value and a phrase from its note. Variants
 * built with withLine and firstLines change one line or cut a poem short, so that a single rule
 * moves between met, close and not yet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "poetry/analysis_result.h"
#include "poetry/form_checks.h"
#include "poetry/form_lines.h"
#include "poetry/forms.h"
#include "poetry/radif.h"
#include "poetry/rhyme_groups.h"

using namespace kovani::server::poetry;

namespace {

// ---- Fixtures: public-domain poems and a few of our own ----------------------------------

const char* const kSonnet18 =
    "Shall I compare thee to a summer's day?\n"
    "Thou art more lovely and more temperate:\n"
    "Rough winds do shake the darling buds of May,\n"
    "And summer's lease hath all too short a date;\n"
    "Sometime too hot the eye of heaven shines,\n"
    "And often is his gold complexion dimm'd;\n"
    "And every fair from fair sometime declines,\n"
    "By chance or nature's changing course untrimm'd;\n"
    "But thy eternal summer shall not fade,\n"
    "Nor lose possession of that fair thou ow'st;\n"
    "Nor shall Death brag thou wander'st in his shade,\n"
    "When in eternal lines to time thou grow'st:\n"
    "So long as men can breathe or eyes can see,\n"
    "So long lives this, and this gives life to thee.";

// Sonnet 18 with lines 2 and 3 swapped: its first quatrain rhymes AABB.
const char* const kSonnet18Swapped =
    "Shall I compare thee to a summer's day?\n"
    "Rough winds do shake the darling buds of May,\n"
    "Thou art more lovely and more temperate:\n"
    "And summer's lease hath all too short a date;\n"
    "Sometime too hot the eye of heaven shines,\n"
    "And often is his gold complexion dimm'd;\n"
    "And every fair from fair sometime declines,\n"
    "By chance or nature's changing course untrimm'd;\n"
    "But thy eternal summer shall not fade,\n"
    "Nor lose possession of that fair thou ow'st;\n"
    "Nor shall Death brag thou wander'st in his shade,\n"
    "When in eternal lines to time thou grow'st:\n"
    "So long as men can breathe or eyes can see,\n"
    "So long lives this, and this gives life to thee.";

// Milton, "On His Blindness": ABBAABBA CDECDE.
const char* const kOnHisBlindness =
    "When I consider how my light is spent,\n"
    "Ere half my days, in this dark world and wide,\n"
    "And that one Talent which is death to hide\n"
    "Lodged with me useless, though my Soul more bent\n"
    "To serve therewith my Maker, and present\n"
    "My true account, lest he returning chide;\n"
    "\"Doth God exact day-labour, light denied?\"\n"
    "I fondly ask. But Patience, to prevent\n"
    "That murmur, soon replies, \"God doth not need\n"
    "Either man's work or his own gifts; who best\n"
    "Bear his mild yoke, they serve him best. His state\n"
    "Is Kingly. Thousands at his bidding speed\n"
    "And post o'er Land and Ocean without rest:\n"
    "They also serve who only stand and wait.\"";

// Wordsworth, "The world is too much with us": ABBAABBA CDCDCD.
const char* const kWorldTooMuch =
    "The world is too much with us; late and soon,\n"
    "Getting and spending, we lay waste our powers;—\n"
    "Little we see in Nature that is ours;\n"
    "We have given our hearts away, a sordid boon!\n"
    "This Sea that bares her bosom to the moon;\n"
    "The winds that will be howling at all hours,\n"
    "And are up-gathered now like sleeping flowers;\n"
    "For this, for everything, we are out of tune;\n"
    "It moves us not. Great God! I'd rather be\n"
    "A Pagan suckled in a creed outworn;\n"
    "So might I, standing on this pleasant lea,\n"
    "Have glimpses that would make me less forlorn;\n"
    "Have sight of Proteus rising from the sea;\n"
    "Or hear old Triton blow his wreathed horn.";

// Henley, "A Villanelle": the form kept to the letter, in iambic tetrameter.
const char* const kHenleyVillanelle =
    "A dainty thing's the Villanelle.\n"
    "Sly, musical, a jewel in rhyme,\n"
    "It serves its purpose passing well.\n"
    "\n"
    "A double-clappered silver bell\n"
    "That must be made to clink in chime,\n"
    "A dainty thing's the Villanelle;\n"
    "\n"
    "And if you wish to flute a spell,\n"
    "Or ask a meeting 'neath the lime,\n"
    "It serves its purpose passing well.\n"
    "\n"
    "You must not ask of it the swell\n"
    "Of organs grandiose and sublime—\n"
    "A dainty thing's the Villanelle;\n"
    "\n"
    "And, filled with sweetness, as a shell\n"
    "Is filled with sound, it launches Time.\n"
    "It serves its purpose passing well.\n"
    "\n"
    "Still fair to see and good to smell\n"
    "As in the quaintness of its prime,\n"
    "A dainty thing's the Villanelle,\n"
    "It serves its purpose passing well.";

// Lear, "There was an Old Man with a beard".
const char* const kLearBeard =
    "There was an Old Man with a beard,\n"
    "Who said, \"It is just as I feared!—\n"
    "Two Owls and a Hen,\n"
    "Four Larks and a Wren,\n"
    "Have all built their nests in my beard!\"";

// Milton, the opening of Paradise Lost.
const char* const kParadiseLost =
    "Of Man's first disobedience, and the fruit\n"
    "Of that forbidden tree whose mortal taste\n"
    "Brought death into the World, and all our woe,\n"
    "With loss of Eden, till one greater Man\n"
    "Restore us, and regain the blissful seat,\n"
    "Sing, Heavenly Muse, that on the secret top\n"
    "Of Oreb, or of Sinai, didst inspire\n"
    "That Shepherd, who first taught the chosen seed\n"
    "In the beginning how the Heavens and Earth\n"
    "Rose out of Chaos: or, if Sion hill\n"
    "Delight thee more, and Siloa's brook that flowed\n"
    "Fast by the oracle of God, I thence\n"
    "Invoke thy aid to my adventurous song,\n"
    "That with no middle flight intends to soar\n"
    "Above th' Aonian mount, while it pursues\n"
    "Things unattempted yet in prose or rhyme.";

// Our own sestina on stone, river, light, hand, bread, home.
const std::vector<std::string> kSestinaLines = {
    "My father built the wall from field and stone",
    "and set it where the meadow meets the river",
    "to hold the sheep and keep the evening light",
    "from spilling over. Every rock his hand",
    "had weighed, the way he weighed the morning bread,",
    "the way he weighed the word he called our home.",
    "",
    "I left at seventeen and called it home",
    "no longer, that low house of bread and stone.",
    "I wanted cities, wanted more than bread,",
    "I wanted anything that was not river",
    "or hay or milking pails or my own hand",
    "grown hard like his against the failing light.",
    "",
    "The city had its own electric light",
    "that never let the dark come in. No home",
    "was ever mine there. Someone else's hand",
    "turned every key. I missed the wall of stone,",
    "the cold loud talking of the spring-fed river,",
    "the kitchen at the hour of rising bread.",
    "",
    "I learned to buy what once we baked: my bread",
    "came wrapped in paper under shop-front light.",
    "I crossed a bridge each morning, not a river",
    "but traffic, thinking, this is not my home,",
    "and one night dreamed I laid a single stone",
    "and woke and found a blister on my hand.",
    "",
    "My father died in March. I held his hand,",
    "that map of work, that country of the bread",
    "and harvest and the weather and the stone.",
    "The nurses dimmed the ward's unkindly light.",
    "He asked me, near the end, to take him home.",
    "I said I would. I said I'd find the river.",
    "",
    "So here I am beside the same slow river,",
    "the field gone wild, the wall beneath my hand",
    "half fallen, and the house no longer home",
    "to anyone. I've brought a loaf of bread",
    "and eat it on the wall in evening light,",
    "and lift, and set again, a fallen stone.",
    "",
    "The river keeps its counsel, and the bread",
    "is gone. My hand is learning, in this light,",
    "the way back home, the weight of every stone.",
};

// Our own ghazal: radif "my friend", qafia on -ay.
const std::vector<std::string> kGhazalLines = {
    "The river takes the evening light away, my friend,",
    "and nothing that it carries chooses to stay, my friend.",
    "",
    "I kept your letters in a drawer for years,",
    "their ink gone brown, their paper gone to gray, my friend.",
    "",
    "The bells across the valley count the hours",
    "that neither you nor I can make delay, my friend.",
    "",
    "We never learned the names of half the birds",
    "that sang outside the window every day, my friend.",
    "",
    "Now I, who wrote these couplets in the dark,",
    "have nothing left but this small song to say, my friend.",
};

// Puts line feeds between lines and none after the last, so an empty entry becomes a blank line
// that separates stanzas.
std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

// `lines` with the line at `index` (0-based, blank lines counted) replaced.
std::string withLine(std::vector<std::string> lines, size_t index, std::string line) {
  // at throws on an index past the end, so a wrong index fails the test instead of writing out of
  // range.
  lines.at(index) = std::move(line);
  return joinedLines(lines);
}

// The first `count` lines of `text`.
std::string firstLines(const std::string& text, size_t count) {
  // end stays 0 when count is 0, so zero lines give the empty string.
  size_t end = 0;
  for (size_t i = 0; i < count; ++i) {
    // Each search starts just after the previous line feed, so after count rounds end sits on the
    // count-th break. If there are fewer breaks, the text is returned whole.
    end = text.find('\n', i == 0 ? 0 : end + 1);
    if (end == std::string::npos) return text;
  }
  return text.substr(0, end);
}

std::vector<FormCheck> checksOf(std::string_view slug, const std::string& text) {
  // Reads the text with the shared poem reader and judges it against the slug's rules with the
  // shared word reader.
  return formChecks(slug, sharedPoemReader().read(text), sharedWordReader());
}

const char* markName(CheckMark mark) {
  // Marks are compared by name so that a mismatch prints readably.
  return mark == CheckMark::Met ? "met" : mark == CheckMark::Close ? "close" : "not yet";
}

// ---- Scaffolds -----------------------------------------------------------------------------

TEST(FormScaffolds, ListTheEightFormsInOrderWithAHintForEveryLine) {
  // The eight slugs in the order scaffoldsRecord lists them, each with its template's length. A
  // sestina has 39 lines: six stanzas of six plus a three-line envoi.
  const struct {
    const char* slug;
    size_t lines;
  } expected[] = {{"sonnet-shakespearean", 14},
                  {"sonnet-petrarchan", 14},
                  {"villanelle", 19},
                  {"sestina", 39},
                  {"ghazal", 10},
                  {"haiku", 3},
                  {"limerick", 5},
                  {"blank-verse", 10}};
  // The record holds the scaffolds list and nothing else.
  const nlohmann::json record = scaffoldsRecord();
  ASSERT_EQ(record.size(), 1u);
  const nlohmann::json& list = record.at("scaffolds");
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& scaffold = list[i];
    SCOPED_TRACE(expected[i].slug);
    // Six keys per scaffold: slug, name, blurb, lineTemplate, rotation and refrains.
    EXPECT_EQ(scaffold.size(), 6u);
    EXPECT_EQ(scaffold.at("slug"), expected[i].slug);
    EXPECT_TRUE(isFormSlug(scaffold.at("slug").get<std::string>()));
    EXPECT_FALSE(scaffold.at("name").get<std::string>().empty());
    EXPECT_FALSE(scaffold.at("blurb").get<std::string>().empty());
    ASSERT_EQ(scaffold.at("lineTemplate").size(), expected[i].lines);
    for (const auto& hint : scaffold.at("lineTemplate"))
      EXPECT_FALSE(hint.get<std::string>().empty());
    // Only the sestina names a rotation; every other form has null.
    EXPECT_EQ(scaffold.at("rotation"), expected[i].slug == std::string("sestina")
                                           ? nlohmann::json("sestina")
                                           : nlohmann::json(nullptr));
    // Every refrain returns within the template, after its source line.
    if (!scaffold.at("refrains").is_null()) {
      for (const auto& refrain : scaffold.at("refrains")) {
        // Line numbers are 1-based, so a repeat must come after its source and no later than the
        // template's last line.
        const int source = refrain.at("sourceLine");
        EXPECT_GE(source, 1);
        for (const auto& at : refrain.at("repeatAt")) {
          EXPECT_GT(at.get<int>(), source);
          EXPECT_LE(at.get<size_t>(), expected[i].lines);
        }
      }
    }
  }
}

TEST(FormScaffolds, RefrainsOfTheVillanelleAndTheGhazalsRadif) {
  const nlohmann::json list = scaffoldsRecord().at("scaffolds");
  EXPECT_EQ(list[2].at("refrains"), nlohmann::json::parse(R"([
      {"sourceLine": 1, "repeatAt": [6, 12, 18]},
      {"sourceLine": 3, "repeatAt": [9, 15, 19]}])"));
  EXPECT_EQ(list[4].at("refrains"),
            nlohmann::json::parse(R"([{"sourceLine": 1, "repeatAt": [2, 4, 6, 8, 10]}])"));
  // Forms without refrains give null, not an empty list.
  for (size_t i : {0, 1, 3, 5, 6, 7}) EXPECT_TRUE(list[i].at("refrains").is_null()) << i;
}

// The sestina's hints name the end words in the order the form turns them.
TEST(FormScaffolds, SestinaHintsFollowTheTurningEndWords) {
  // Each stanza takes its predecessor's end words in the order 6, 1, 5, 2, 4, 3. For example,
  // 615243 taken that way gives its 6th, 1st, 5th, 2nd, 4th and 3rd digits: 3, 6, 4, 1, 2, 5,
  // which is 364125.
  const char* const orders[] = {"123456", "615243", "364125", "532614", "451362", "246531"};
  const nlohmann::json hints = scaffoldsRecord().at("scaffolds")[3].at("lineTemplate");
  for (size_t stanza = 0; stanza < 6; ++stanza) {
    for (size_t k = 0; k < 6; ++k) {
      // The hint index is stanza × 6 + k, so the first line of the third stanza is hint 12.
      const std::string hint = hints[stanza * 6 + k];
      const std::string word = std::string("end word ") + orders[stanza][k];
      EXPECT_NE(hint.find(word), std::string::npos) << hint;
    }
  }
  // Hint 36, the first after six full stanzas, opens the envoi.
  EXPECT_NE(hints[36].get<std::string>().find("Envoi"), std::string::npos);
}

TEST(FormScaffolds, KnowOnlyTheEightSlugs) {
  for (std::string_view slug : kFormSlugs) EXPECT_NE(scaffoldOf(slug), nullptr) << slug;
  // Slugs match exactly: a change of case, a trailing space, a bare family name or an unlisted
  // form is not a slug.
  for (const char* slug : {"", "free-verse", "Sonnet-shakespearean", "sonnet", "sestina "}) {
    EXPECT_FALSE(isFormSlug(slug)) << slug;
    EXPECT_EQ(scaffoldOf(slug), nullptr) << slug;
  }
}

// ---- What the rules read --------------------------------------------------------------------

TEST(FormLines, NumberTheWrittenLinesAndTheirStanzas) {
  // Blank lines of spaces, a no-break space and an ideographic space separate stanzas; blank
  // lines before the first stanza and after the last do not count.
  const PoemAnalysis analysis = sharedPoemReader().read(
      "\n  \nOne line\nTwo lines\n\xC2\xA0\nThree\n \xE3\x80\x80\n\nFour — and\n—\n\n");
  // Blank lines before the first written line and after the last are dropped, and each run of
  // blank lines between written ones starts a new stanza. Stanzas count from 0 and lines from 1,
  // so the five written lines fall in stanzas 0, 0, 1, 2, 2.
  const std::vector<WrittenLine> written = writtenLinesOf(analysis);
  ASSERT_EQ(written.size(), 5u);
  const int stanzas[] = {0, 0, 1, 2, 2};
  const char* texts[] = {"One line", "Two lines", "Three", "Four — and", "—"};
  for (size_t i = 0; i < written.size(); ++i) {
    // Numbers count written lines only, so the blank lines between stanzas never take a number.
    EXPECT_EQ(written[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(written[i].stanza, stanzas[i]) << i;
    EXPECT_EQ(written[i].line->text, texts[i]);
  }
  // A blank line must hold nothing but blank characters, so a no-break space followed by a letter
  // is writing.
  EXPECT_FALSE(isBlankLine("\xC2\xA0x"));
  EXPECT_FALSE(isBlankLine("\xE2\x80\x94"));  // an em dash is writing
  EXPECT_TRUE(isBlankLine("\t\xE2\x80\x83\xEF\xBB\xBF"));
}

TEST(FormLines, AnswerTheAskedWordWithTheSameANearOrAnotherWord) {
  // Same is an exact match. Near covers inflections and sound-alikes such as stones, handed,
  // lighting, stoned and knight for night. A different word, a compound like stonework, or an
  // empty word on either side is Other.
  const struct {
    const char* asked;
    const char* given;
    WordAnswer answer;
  } cases[] = {
      {"stone", "stone", WordAnswer::Same},  {"stone", "stones", WordAnswer::Near},
      {"hand", "handed", WordAnswer::Near},  {"light", "lighting", WordAnswer::Near},
      {"night", "knight", WordAnswer::Near}, {"stone", "stoned", WordAnswer::Near},
      {"stone", "bone", WordAnswer::Other},  {"stone", "stonework", WordAnswer::Other},
      {"home", "", WordAnswer::Other},       {"", "", WordAnswer::Other},
  };
  for (const auto& test : cases)
    EXPECT_EQ(wordAnswerOf(test.asked, test.given, sharedWordReader()), test.answer)
        << test.asked << " / " << test.given;
  // comparableWord lowercases and drops the curly apostrophe. comparableWords also strips dashes,
  // quotes and end punctuation, keeping the words in order.
  EXPECT_EQ(comparableWord("O’er"), "oer");
  EXPECT_EQ(comparableWords("The Wind’s — “wild” heart!"),
            (std::vector<std::string>{"the", "winds", "wild", "heart"}));
}

TEST(Radif, IsThePhraseBothOpeningLinesEndOn) {
  // The radif is the longest run of words both lines end on, compared without case or punctuation,
  // but it must leave a word of the shorter line. For example, Come home tonight against home
  // tonight stops at tonight, and Tonight against Tonight gives none.
  const struct {
    const char* first;
    const char* second;
    const char* radif;  // words joined by spaces; "" for none
  } cases[] = {
      {"The river takes the light away, my friend,", "and nothing stays, My Friend!", "my friend"},
      {"I waited by the door tonight", "you never came tonight", "tonight"},
      // The radif may not take the whole shorter line.
      {"Tonight", "Tonight", ""},
      {"Come home tonight", "home tonight", "tonight"},
      {"It ends on this", "it ends on that", ""},
      {"A line", "", ""},
      // Punctuation goes and apostrophes at a word's ends are trimmed; inside they stay.
      {"We said 'goodbye,' dear heart", "they'd not say goodbye dear heart", "goodbye dear heart"},
      {"all the o'er-grown gardens", "the o'er-grown gardens", "o'er-grown gardens"},
      {"the café’s last light", "our café's last light", "café's last light"},
  };
  for (const auto& test : cases) {
    // radifWords normalises each line before radifOf compares their tails.
    const std::vector<std::string> radif = radifOf(radifWords(test.first), radifWords(test.second));
    std::string joined;
    for (const std::string& word : radif) joined += (joined.empty() ? "" : " ") + word;
    EXPECT_EQ(joined, test.radif) << test.first << " / " << test.second;
  }
  // radifWords lowercases, splits on spaces including the no-break space, and joins the words
  // around the dash with no space, so Day—and becomes dayand; the ellipsis goes.
  EXPECT_EQ(radifWords("  Day—and\xC2\xA0NIGHT…  "), (std::vector<std::string>{"dayand", "night"}));
}

TEST(RhymeGroups, HoldByTheWeakestLinkTheyNeed) {
  // A lone word holds as Full with nothing apart. Two of the same word hold only as Repeat, while
  // a rhyming word between two nights lifts the group to Full. With stone, river and bone no link
  // holds them all.
  const struct {
    std::vector<const char*> words;
    RhymeLink link;
    size_t apart;
  } cases[] = {
      {{"day", "away", "May"}, RhymeLink::Full, 0},
      // date / temperate joins only by the closing consonant.
      {{"date", "temperate"}, RhymeLink::Slant, 1},
      // A word joined through another member: bee rhymes with sea and with Sicily.
      {{"Sicily", "bee", "sea"}, RhymeLink::Full, 0},
      {{"night", "night"}, RhymeLink::Repeat, 1},
      {{"night", "light", "night"}, RhymeLink::Full, 0},
      {{"stone", "river", "bone"}, RhymeLink::None, 1},
      {{"stone"}, RhymeLink::Full, 0},
  };
  for (const auto& test : cases) {
    // The shared readings are kept alive in readings while members holds raw pointers into them.
    std::vector<std::shared_ptr<const WordReading>> readings;
    std::vector<const WordReading*> members;
    for (const char* word : test.words) {
      readings.push_back(sharedWordReader().read(word));
      members.push_back(readings.back().get());
    }
    const RhymeGroupHold hold = rhymeGroupHold(members);
    EXPECT_EQ(hold.link, test.link) << test.words.front() << " " << test.words.back();
    EXPECT_EQ(hold.apart, test.apart) << test.words.front() << " " << test.words.back();
  }
  // A null reading links to nothing.
  EXPECT_EQ(rhymeLinkBetween(nullptr, sharedWordReader().read("day").get()), RhymeLink::None);
}

// ---- Checklists ----------------------------------------------------------------------------

struct CheckCase {
  const char* name;
  const char* slug;
  std::string text;
  const char* rule;
  CheckMark mark;
  // observed holds an int or a string. Left unset, any observed value passes, and the same goes
  // for noteHas and the note.
  std::optional<CheckValue> observed = std::nullopt;  // checked when given
  std::optional<std::string> noteHas = std::nullopt;  // a phrase the note holds
};

// Returns the first check with the rule name, or null when the form has no such rule, which fails
// the ASSERT in expectCheck.
const FormCheck* findCheck(const std::vector<FormCheck>& checks, const std::string& rule) {
  for (const FormCheck& check : checks)
    if (check.rule == rule) return &check;
  return nullptr;
}

void expectCheck(const CheckCase& test) {
  SCOPED_TRACE(std::string(test.name) + " / " + test.rule);
  // Each case re-reads its whole text, so cases share nothing but the shared readers.
  const std::vector<FormCheck> checks = checksOf(test.slug, test.text);
  const FormCheck* check = findCheck(checks, test.rule);
  ASSERT_NE(check, nullptr);
  // On a wrong mark, the check's own note is printed to show why.
  EXPECT_STREQ(markName(check->mark), markName(test.mark)) << check->note.value_or("");
  if (test.observed) EXPECT_EQ(check->observed, test.observed);
  if (test.noteHas) {
    ASSERT_TRUE(check->note.has_value());
    EXPECT_NE(check->note->find(*test.noteHas), std::string::npos) << *check->note;
  }
}

TEST(FormChecks, Sonnets) {
  // Each sonnet is held to both schemes. Sonnet 18 meets ABAB CDCD EFEF GG, while Milton and
  // Wordsworth meet the Petrarchan scheme, and crossing them fails. Blank verse has no rhymes to
  // meet, a tetrameter poem is close on meter with the note naming it, and a haiku's short lines
  // are not yet sonnet meter.
  const CheckCase cases[] = {
      {"Sonnet 18", "sonnet-shakespearean", kSonnet18, "line-count", CheckMark::Met, 14},
      // temperate / date is a slant rhyme: met, and the note says so.
      {"Sonnet 18", "sonnet-shakespearean", kSonnet18, "rhyme-scheme", CheckMark::Met,
       std::string("ABAB CDCD EFEF GG"), std::string("B rhyme: line 4 is a slant rhyme")},
      {"Sonnet 18", "sonnet-shakespearean", kSonnet18, "meter", CheckMark::Met},
      {"lines 2 and 3 swapped", "sonnet-shakespearean", kSonnet18Swapped, "rhyme-scheme",
       CheckMark::NotYet, std::nullopt, std::string("A rhyme: line 3 doesn't rhyme with line 1")},
      {"On His Blindness", "sonnet-petrarchan", kOnHisBlindness, "rhyme-scheme", CheckMark::Met},
      {"On His Blindness", "sonnet-petrarchan", kOnHisBlindness, "meter", CheckMark::Met},
      {"The world is too much with us", "sonnet-petrarchan", kWorldTooMuch, "rhyme-scheme",
       CheckMark::Met},
      {"a Shakespearean sonnet held to the Petrarchan scheme", "sonnet-petrarchan", kSonnet18,
       "rhyme-scheme", CheckMark::NotYet},
      {"a Petrarchan sonnet held to the Shakespearean scheme", "sonnet-shakespearean",
       kOnHisBlindness, "rhyme-scheme", CheckMark::NotYet},
      {"blank verse is no sonnet", "sonnet-shakespearean", firstLines(kParadiseLost, 14),
       "rhyme-scheme", CheckMark::NotYet},
      {"a sonnet in tetrameter lines", "sonnet-shakespearean", kHenleyVillanelle, "meter",
       CheckMark::Close, std::nullopt, std::string("iambic tetrameter")},
      {"a haiku is no sonnet", "sonnet-shakespearean",
       "Morning frost on glass\nthe cat watches a sparrow\nneither of them moves", "meter",
       CheckMark::NotYet},
  };
  for (const CheckCase& test : cases) expectCheck(test);
}

// A partial draft fails the line count but is judged on what it has: three lines of a
// sonnet hold their first rhyme pair, two lines have none to judge yet.
TEST(FormChecks, PartialDraftsAreJudgedOnTheLinesWritten) {
  // Drafts made of the sonnet's first three and first two lines.
  const std::string three = firstLines(kSonnet18, 3);
  const std::string two = firstLines(kSonnet18, 2);
  const CheckCase cases[] = {
      {"3 lines", "sonnet-shakespearean", three, "line-count", CheckMark::NotYet, 3,
       std::string("11 lines to go")},
      // Line 2 has no partner yet: the reader gives it no letter.
      {"3 lines", "sonnet-shakespearean", three, "rhyme-scheme", CheckMark::Met, std::string("AxA"),
       std::string("So far")},
      {"2 lines", "sonnet-shakespearean", two, "rhyme-scheme", CheckMark::NotYet, std::string("xx"),
       std::string("line 3")},
      {"3 lines", "sonnet-shakespearean", three, "meter", CheckMark::Met},
      {"nothing written", "sonnet-shakespearean", "", "meter", CheckMark::NotYet},
      {"a 15th line", "sonnet-shakespearean", std::string(kSonnet18) + "\nAnd one line more.",
       "line-count", CheckMark::NotYet, 15, std::string("1 line more")},
      {"a 15th line", "sonnet-shakespearean", std::string(kSonnet18) + "\nAnd one line more.",
       "rhyme-scheme", CheckMark::Met, std::nullopt, std::string("past 14")},
      {"2 lines of a villanelle", "villanelle", firstLines(kHenleyVillanelle, 2), "refrain-3",
       CheckMark::NotYet, 0, std::string("Write line 3 first")},
      {"2 lines of a villanelle", "villanelle", firstLines(kHenleyVillanelle, 2), "stanza-shape",
       CheckMark::Met},
  };
  for (const CheckCase& test : cases) expectCheck(test);
}

TEST(FormChecks, Villanelle) {
  std::vector<std::string> lines;
  // Splits at each line feed, blank lines included. When find returns npos the last piece takes
  // the rest of the text and the loop ends.
  for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
    end = std::string(kHenleyVillanelle).find('\n', start);
    lines.push_back(std::string(kHenleyVillanelle).substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 24u);  // 19 lines and 5 blank ones; line 12 is at index 14
  const std::string wrongRefrain = withLine(lines, 14, "Of organs, trumpets, drums and bell;");
  const std::string variedRefrain = withLine(lines, 14, "A dainty thing, the Villanelle;");
  // Dropping the blank entries leaves the 19 lines as one stanza.
  std::string runTogether;
  for (const std::string& line : lines)
    if (!line.empty()) runTogether += (runTogether.empty() ? "" : "\n") + line;
  const CheckCase cases[] = {
      {"Henley", "villanelle", kHenleyVillanelle, "line-count", CheckMark::Met, 19},
      {"Henley", "villanelle", kHenleyVillanelle, "stanza-shape", CheckMark::Met,
       std::string("3-3-3-3-3-4")},
      {"Henley", "villanelle", kHenleyVillanelle, "rhyme-scheme", CheckMark::Met,
       std::string("ABA ABA ABA ABA ABA ABAA")},
      {"Henley", "villanelle", kHenleyVillanelle, "refrain-1", CheckMark::Met, 3},
      {"Henley", "villanelle", kHenleyVillanelle, "refrain-3", CheckMark::Met, 3},
      // Henley keeps to tetrameter: close to the form's pentameter, and the note says so.
      {"Henley", "villanelle", kHenleyVillanelle, "meter", CheckMark::Close, std::nullopt,
       std::string("iambic tetrameter")},
      {"another line at 12", "villanelle", wrongRefrain, "refrain-1", CheckMark::NotYet, 2,
       std::string("Line 12 should repeat line 1")},
      {"another line at 12", "villanelle", wrongRefrain, "refrain-3", CheckMark::Met},
      {"line 12 varied", "villanelle", variedRefrain, "refrain-1", CheckMark::Close, 3,
       std::string("Line 12 varies it")},
      {"no blank lines", "villanelle", runTogether, "stanza-shape", CheckMark::NotYet,
       std::string("19"), std::string("blank lines")},
      {"no blank lines", "villanelle", runTogether, "refrain-1", CheckMark::Met},
  };
  for (const CheckCase& test : cases) expectCheck(test);
}

TEST(FormChecks, Sestina) {
  const std::string sestina = joinedLines(kSestinaLines);
  // Lines 15 and 16 (indexes 16 and 17) swapped: stanza 3 leaves the turn.
  std::vector<std::string> swapped = kSestinaLines;
  // Swapping two lines of stanza 3 breaks two of its six end words, so rotation falls from 30 to
  // 28.
  std::swap(swapped[16], swapped[17]);
  // "stones" for "stone" at line 16 (index 17): an inflection of the asked word.
  const std::string inflected =
      withLine(kSestinaLines, 17, "turned every key. I missed the wall of stones,");
  // Index 44 is the envoi's last line. Ending it on year leaves 5 of the 6 end words in the envoi.
  const std::string envoiShort =
      withLine(kSestinaLines, 44, "the way back home, the weight of every year.");
  // Rotation counts lines after the first stanza that end on their turned word. Five full stanzas
  // give 30, the first stanza alone gives 0, and two stanzas (13 entries, the blank one included)
  // give 6. stones for stone still counts but marks the check close.
  const CheckCase cases[] = {
      {"ours", "sestina", sestina, "line-count", CheckMark::Met, 39},
      {"ours", "sestina", sestina, "stanza-shape", CheckMark::Met, std::string("6-6-6-6-6-6-3")},
      {"ours", "sestina", sestina, "end-word-rotation", CheckMark::Met, 30},
      {"ours", "sestina", sestina, "envoi", CheckMark::Met, 6},
      {"lines 15 and 16 swapped", "sestina", joinedLines(swapped), "end-word-rotation",
       CheckMark::NotYet, 28, std::string("Line 15 should end on “hand”")},
      {"stones for stone", "sestina", inflected, "end-word-rotation", CheckMark::Close, 30,
       std::string("“stones” for “stone”")},
      {"an envoi without stone", "sestina", envoiShort, "envoi", CheckMark::NotYet, 5,
       std::string("Missing: “stone”")},
      {"the first stanza only", "sestina",
       joinedLines({kSestinaLines.begin(), kSestinaLines.begin() + 6}), "end-word-rotation",
       CheckMark::NotYet, 0, std::string("line 7")},
      {"two stanzas", "sestina", joinedLines({kSestinaLines.begin(), kSestinaLines.begin() + 13}),
       "end-word-rotation", CheckMark::Met, 6, std::string("So far")},
  };
  for (const CheckCase& test : cases) expectCheck(test);
}

TEST(FormChecks, Ghazal) {
  const std::string ghazal = joinedLines(kGhazalLines);
  // Couplet 3's second line (line 6, index 7) drops the radif.
  const std::string noRadif = withLine(kGhazalLines, 7, "that neither you nor I can make delay.");
  // Couplet 3's second line keeps the radif after a word that does not rhyme.
  const std::string noQafia =
      withLine(kGhazalLines, 7, "that neither you nor I can hold, my friend.");
  const std::string noOpeningRadif =
      withLine(kGhazalLines, 1, "and nothing that it carries chooses to stay.");
  const CheckCase cases[] = {
      {"ours", "ghazal", ghazal, "couplets", CheckMark::Met, 5},
      {"ours", "ghazal", ghazal, "radif", CheckMark::Met, 5, std::string("“my friend”")},
      {"ours", "ghazal", ghazal, "qafia", CheckMark::Met, 6},
      {"four couplets", "ghazal", joinedLines({kGhazalLines.begin(), kGhazalLines.begin() + 11}),
       "couplets", CheckMark::NotYet, 4},
      {"an unfinished sixth couplet", "ghazal", ghazal + "\n\nAnd one line more,", "couplets",
       CheckMark::Close, 5, std::string("one line so far")},
      {"no radif in couplet 3", "ghazal", noRadif, "radif", CheckMark::NotYet, 4,
       std::string("Line 6 doesn't end on it")},
      {"no qafia in couplet 3", "ghazal", noQafia, "radif", CheckMark::Met, 5},
      {"no qafia in couplet 3", "ghazal", noQafia, "qafia", CheckMark::NotYet, std::nullopt,
       std::string("“hold” in line 6")},
      {"an opening couplet without a radif", "ghazal", noOpeningRadif, "radif", CheckMark::NotYet,
       0, std::string("same phrase")},
  };
  for (const CheckCase& test : cases) expectCheck(test);
}

TEST(FormChecks, Haiku) {
  // A line one syllable off keeps the check close, as in 5-8-5 and 4-7-5, but a line several
  // syllables over is not yet.
  const CheckCase cases[] = {
      {"5-7-5", "haiku", "Morning frost on glass\nthe cat watches a sparrow\nneither of them moves",
       "syllables", CheckMark::Met, std::string("5-7-5")},
      {"5-7-5", "haiku", "Morning frost on glass\nthe cat watches a sparrow\nneither of them moves",
       "line-count", CheckMark::Met, 3},
      {"5-8-5", "haiku",
       "Morning frost on glass\nthe old cat watches a sparrow\nneither of them moves", "syllables",
       CheckMark::Close, std::string("5-8-5"), std::string("Line 2 has 8 syllables")},
      {"5-10-5", "haiku",
       "Morning frost on glass\nthe cat watches a sparrow land on the fence\nneither of them moves",
       "syllables", CheckMark::NotYet},
      {"4-7-5", "haiku", "Frost on the glass\nthe cat watches a sparrow\nneither of them moves",
       "syllables", CheckMark::Close, std::string("4-7-5")},
      {"four lines", "haiku",
       "Morning frost on glass\nthe cat watches a sparrow\nneither of them moves\nthen both do",
       "line-count", CheckMark::NotYet, 4},
  };
  for (const CheckCase& test : cases) expectCheck(test);
}

TEST(FormChecks, Limerick) {
  const std::string brokenRhyme =
      "There was an Old Man with a beard,\n"
      "Who said, \"It is just as I feared!—\n"
      "Two Owls and a Hen,\n"
      "Four Larks and a Wren,\n"
      "Have all built their nests in my hat!\"";
  // Five lines of pentameter: the shape of a limerick's rhyme, none of its beat.
  const std::string pentameter =
      "The morning comes across the quiet hill,\n"
      "and every window waits for it until\n"
      "the light is on the table and the bread,\n"
      "the kettle and the letters left unread,\n"
      "and all the little house is standing still.";
  const CheckCase cases[] = {
      {"Lear", "limerick", kLearBeard, "line-count", CheckMark::Met, 5},
      {"Lear", "limerick", kLearBeard, "rhyme-scheme", CheckMark::Met, std::string("AABBA")},
      {"Lear", "limerick", kLearBeard, "long-lines", CheckMark::Met, std::string("8-8-8")},
      {"Lear", "limerick", kLearBeard, "short-lines", CheckMark::Met, std::string("5-5")},
      {"a last line that does not rhyme", "limerick", brokenRhyme, "rhyme-scheme",
       CheckMark::NotYet, std::nullopt, std::string("line 5")},
      {"pentameter", "limerick", pentameter, "rhyme-scheme", CheckMark::Met},
      {"pentameter", "limerick", pentameter, "short-lines", CheckMark::NotYet, std::nullopt,
       std::string("Line 3 has 10 syllables")},
      {"pentameter", "limerick", pentameter, "long-lines", CheckMark::Close, std::nullopt,
       std::string("da-da-DUM")},
  };
  for (const CheckCase& test : cases) expectCheck(test);
}

TEST(FormChecks, BlankVerse) {
  // Sonnet 18 rhymes from its first lines, so the note lists the first three rhyming lines and
  // says there are more.
  const CheckCase cases[] = {
      {"Paradise Lost", "blank-verse", kParadiseLost, "unrhymed", CheckMark::Met},
      {"Paradise Lost", "blank-verse", kParadiseLost, "meter", CheckMark::Met},
      {"Sonnet 18", "blank-verse", kSonnet18, "unrhymed", CheckMark::NotYet, std::nullopt,
       std::string("Rhymes at lines 1, 2, 3 and more")},
      {"a limerick", "blank-verse", kLearBeard, "meter", CheckMark::NotYet},
  };
  for (const CheckCase& test : cases) expectCheck(test);
}

// Every form's checklist names each rule once and carries a label; forms list their rules in
// a fixed order.
TEST(FormChecks, EachFormHasItsRules) {
  // Rule order and the set of rules depend only on the form. Both an empty text and a full sonnet
  // give the same list, and an unknown slug gives an empty one.
  const struct {
    const char* slug;
    std::vector<std::string> rules;
  } forms[] = {
      {"sonnet-shakespearean", {"line-count", "rhyme-scheme", "meter"}},
      {"sonnet-petrarchan", {"line-count", "rhyme-scheme", "meter"}},
      {"villanelle",
       {"line-count", "stanza-shape", "rhyme-scheme", "refrain-1", "refrain-3", "meter"}},
      {"sestina", {"line-count", "stanza-shape", "end-word-rotation", "envoi"}},
      {"ghazal", {"couplets", "radif", "qafia"}},
      {"haiku", {"line-count", "syllables"}},
      {"limerick", {"line-count", "rhyme-scheme", "long-lines", "short-lines"}},
      {"blank-verse", {"unrhymed", "meter"}},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.slug);
    for (const std::string& text : {std::string(), std::string(kSonnet18)}) {
      // The empty text shows that each rule appears even with nothing written.
      const std::vector<FormCheck> checks = checksOf(form.slug, text);
      std::vector<std::string> rules;
      for (const FormCheck& check : checks) {
        rules.push_back(check.rule);
        EXPECT_FALSE(check.label.empty());
      }
      EXPECT_EQ(rules, form.rules);
    }
  }
  EXPECT_TRUE(checksOf("rondeau", kSonnet18).empty());
}

TEST(FormChecks, CheckJsonCarriesTheMarkAsTrueFalseOrApprox) {
  // checkJson maps Met to true, NotYet to false and Close to approx, and it leaves out observed or
  // note when either is unset.
  FormCheck check;
  check.rule = "syllables";
  check.label = "5-7-5 syllables";
  check.mark = CheckMark::Close;
  check.observed = std::string("5-8-5");
  check.expected = 3;
  EXPECT_EQ(checkJson(check), nlohmann::json::parse(R"({"rule": "syllables",
      "label": "5-7-5 syllables", "passed": "approx", "observed": "5-8-5", "expected": 3})"));
  check.mark = CheckMark::Met;
  check.observed.reset();
  check.note = "A note.";
  EXPECT_EQ(checkJson(check), nlohmann::json::parse(R"({"rule": "syllables",
      "label": "5-7-5 syllables", "passed": true, "expected": 3, "note": "A note."})"));
  check.mark = CheckMark::NotYet;
  EXPECT_EQ(checkJson(check).at("passed"), false);
}

}  // namespace
