/*
 * Checks meter fitting against lines written as one stress letter per syllable rather than as
 * text. weights turns those letters into SyllableWeight values, and bestFit or fitsOf scans the
 * result against a foot to give a fit with a foot count, one beat per syllable and a cost.
 * bestFoot tries each foot in kFeet and keeps the cheapest fit. holdsMeter then judges that cost
 * against the line's length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "poetry/scansion.h"

using namespace kovani::server::poetry;

namespace {

// A line's syllables written one letter each: P primary stress of a longer word, S
// secondary, U unstressed, C content word, N neutral word, F function word.
std::vector<SyllableWeight> weights(const std::string& letters) {
  std::vector<SyllableWeight> line;
  for (char letter : letters) {
    switch (letter) {
      case 'P':
        line.push_back(SyllableWeight::Primary);
        break;
      case 'S':
        line.push_back(SyllableWeight::Secondary);
        break;
      case 'U':
        line.push_back(SyllableWeight::Unstressed);
        break;
      case 'C':
        line.push_back(SyllableWeight::ContentWord);
        break;
      case 'N':
        line.push_back(SyllableWeight::NeutralWord);
        break;
      // Every letter not matched above, F included, becomes FunctionWord, so a mistyped letter in
      // a case string quietly reads as a function word.
      default:
        line.push_back(SyllableWeight::FunctionWord);
        break;
    }
  }
  return line;
}

// The foot a line fits best.
Foot bestFoot(const std::vector<SyllableWeight>& line) {
  // The start cost is far above any fit, so the first foot that fits replaces Iamb; if no foot
  // fits at all, Iamb is returned anyway.
  Foot best = Foot::Iamb;
  double bestCost = 1e9;
  for (Foot foot : kFeet) {
    const auto fit = bestFit(line, foot);
    // The strict comparison keeps the earlier foot in kFeet when two fits cost the same.
    if (fit && fit->cost < bestCost) {
      best = foot;
      bestCost = fit->cost;
    }
  }
  return best;
}

}  // namespace

// Each case checks the foot chosen, the foot count of that foot's fit, that the fit holds the
// meter, and that every syllable got a beat; for example, the ten letters FFUPFFFPUC give ten
// beats in five iambs.
TEST(PoetryScansion, LinesFitTheirMeterBest) {
  const struct {
    const char* line;
    const char* text;
    Foot foot;
    int feet;
  } cases[] = {
      {"FFUPFFFPUC", "Shall I compare thee to a summer's day", Foot::Iamb, 5},
      {"FCFCUPFC", "And sings the tune without the words", Foot::Iamb, 4},
      {"PUPUPUC", "Tyger Tyger, burning bright", Foot::Trochee, 4},
      {"FFCFFCFFCFFC", "and the sheen of their spears was like stars on the sea", Foot::Anapest, 4},
      {"FCFFCFFC", "an iamb, then anapests", Foot::Anapest, 3},
      {"PUUPUU", "Merrily, merrily", Foot::Dactyl, 2},
  };
  for (const auto& c : cases) {
    const auto line = weights(c.line);
    EXPECT_EQ(bestFoot(line), c.foot) << c.text;
    const auto fit = bestFit(line, c.foot);
    ASSERT_TRUE(fit) << c.text;
    EXPECT_EQ(fit->feet, c.feet) << c.text;
    // holdsMeter is given the syllable count with the cost, so the same cost can pass on a long
    // line and fail on a short one.
    EXPECT_TRUE(holdsMeter(fit->cost, line.size())) << c.text;
    EXPECT_EQ(fit->beats.size(), line.size()) << c.text;
  }
}

TEST(PoetryScansion, UsualSubstitutionsStillHoldTheMeter) {
  const struct {
    const char* line;
    const char* text;
    int feet;
    const char* beats;
  } cases[] = {
      // An initial trochee.
      {"PUFCFCFCFC", "Mighty and dreadful, for thou art not so", 5, "swwswswsws"},
      // A feminine ending.
      {"FCFCFCFCFPU", "To be, or not to be, that is the question", 5, "wswswswswsw"},
      // A headless line.
      {"CFCFCFC", "Dig the grave and let me lie", 4, "swswsws"},
  };
  for (const auto& c : cases) {
    const auto line = weights(c.line);
    const auto fit = bestFit(line, Foot::Iamb);
    ASSERT_TRUE(fit) << c.text;
    EXPECT_EQ(fit->feet, c.feet) << c.text;
    EXPECT_EQ(fit->beats, c.beats) << c.text;
    EXPECT_TRUE(holdsMeter(fit->cost, line.size())) << c.text;
  }
}

// Each half scans one line two ways and requires the wrong foot to cost more than the right one by
// a margin of 0.5, not just by any amount.
TEST(PoetryScansion, StressAgainstTheBeatCosts) {
  // Falling words read as a rising line fit it only by inversions.
  const auto falling = weights("PUPUPUPUPU");
  const auto asTrochees = bestFit(falling, Foot::Trochee);
  const auto asIambs = bestFit(falling, Foot::Iamb);
  ASSERT_TRUE(asTrochees && asIambs);
  EXPECT_LT(asTrochees->cost, 0.1);
  EXPECT_GT(asIambs->cost, asTrochees->cost + 0.5);
  // A triple meter made mostly of its duple stand-ins is not heard as that meter.
  const auto iambs = weights("FCFCFCFC");
  const auto asAnapests = bestFit(iambs, Foot::Anapest);
  const auto asIambsToo = bestFit(iambs, Foot::Iamb);
  ASSERT_TRUE(asAnapests && asIambsToo);
  EXPECT_LT(asIambsToo->cost, 0.1);
  EXPECT_GT(asAnapests->cost, asIambsToo->cost + 0.5);
}

TEST(PoetryScansion, EveryLengthAFootCanFill) {
  // fitsOf gives one fit per foot count the line can be scanned as, in rising order of feet and
  // never above kMaxFeet, and each fit covers all ten syllables.
  const auto fits = fitsOf(weights("FCFCFCFCFC"), Foot::Iamb);
  ASSERT_FALSE(fits.empty());
  int previous = 0;
  for (const MeterFit& fit : fits) {
    EXPECT_GT(fit.feet, previous);
    EXPECT_LE(fit.feet, kMaxFeet);
    EXPECT_EQ(fit.beats.size(), 10u);
    previous = fit.feet;
  }
  // An empty line has no fits under any foot, so bestFit gives an empty optional rather than a
  // zero-foot fit.
  EXPECT_TRUE(fitsOf({}, Foot::Iamb).empty());
  EXPECT_FALSE(bestFit({}, Foot::Trochee).has_value());
}

TEST(PoetryScansion, MetersAreNamedInFull) {
  const struct {
    Foot foot;
    int feet;
    const char* name;
  } cases[] = {
      {Foot::Iamb, 5, "iambic pentameter"},          {Foot::Trochee, 4, "trochaic tetrameter"},
      {Foot::Anapest, 3, "anapestic trimeter"},      {Foot::Dactyl, 6, "dactylic hexameter"},
      {Foot::Amphibrach, 2, "amphibrachic dimeter"}, {Foot::Iamb, 1, "iambic monometer"},
      {Foot::Trochee, 8, "trochaic octameter"},      {Foot::Iamb, 7, "iambic heptameter"},
  };
  // meterName joins the adjective of the foot to the length name; lengthName has names only from
  // one to eight feet, and gives an empty string for 0 and 9.
  for (const auto& c : cases) EXPECT_EQ(meterName(c.foot, c.feet), c.name);
  EXPECT_EQ(lengthName(0), "");
  EXPECT_EQ(lengthName(9), "");
}
