#include "poetry/scansion.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace kovani::server::poetry {

namespace {

constexpr double kImpossible = std::numeric_limits<double>::infinity();
// What each duple foot beyond half of a triple-meter line costs (see fitsOf).
constexpr double kTripleSubstitutionPenalty = 0.3;

// Where in the line a foot shape may stand.
enum class Place { Anywhere, First, Last, Inner };

// One way a foot may be filled, and what the substitution costs.
struct FootShape {
  std::string_view beats;
  double penalty;
  Place place;
};

// A foot's shapes and the extra weak syllables it allows before the first foot (anacrusis)
// and after the last (feminine endings).
struct FootRules {
  std::vector<FootShape> shapes;
  std::vector<FootShape> before;
  std::vector<FootShape> after;
  double prior;  // a small cost per line that breaks ties toward the commoner meter
};

const FootRules& rulesOf(Foot foot) {
  static const std::array<FootRules, 5> table = {{
      // Iamb: an initial or mid-line trochee, a headless first foot, an anapest now and then,
      // a feminine ending.
      {{{"ws", 0, Place::Anywhere},
        {"sw", 0.5, Place::First},
        {"sw", 1.0, Place::Inner},
        {"s", 0.6, Place::First},
        {"wws", 0.6, Place::Anywhere}},
       {},
       {{"w", 0.2, Place::Last}, {"ww", 0.7, Place::Last}},
       0},
      // Trochee: the last foot often loses its weak syllable; a dactyl now and then.
      {{{"sw", 0, Place::Anywhere},
        {"s", 0.05, Place::Last},
        {"ws", 1.0, Place::Anywhere},
        {"sww", 0.6, Place::Anywhere}},
       {{"w", 0.7, Place::First}},
       {},
       0.05},
      // Anapest: iambs stand in freely, most of all in the first foot.
      {{{"wws", 0, Place::Anywhere}, {"ws", 0.1, Place::First}, {"ws", 0.25, Place::Anywhere}},
       {},
       {{"w", 0.2, Place::Last}, {"ww", 0.4, Place::Last}},
       0.02},
      // Dactyl: the last foot is often cut to a trochee or a single beat.
      {{{"sww", 0, Place::Anywhere},
        {"sw", 0.3, Place::Anywhere},
        {"sw", 0.05, Place::Last},
        {"s", 0.1, Place::Last}},
       {{"w", 0.6, Place::First}},
       {},
       0.1},
      // Amphibrach: rarer than the anapest it resembles.
      {{{"wsw", 0, Place::Anywhere}, {"ws", 0.1, Place::Last}, {"sw", 0.5, Place::First}},
       {},
       {},
       0.3},
  }};
  return table[static_cast<size_t>(foot)];
}

// What a syllable costs on a strong and on a weak beat.
struct BeatCost {
  double onStrong;
  double onWeak;
};

BeatCost costOf(SyllableWeight weight) {
  switch (weight) {
    case SyllableWeight::Primary:
      return {0, 1.5};
    case SyllableWeight::Secondary:
      return {0, 0.3};
    case SyllableWeight::Unstressed:
      return {0.7, 0};
    case SyllableWeight::ContentWord:
      return {0, 0.4};
    case SyllableWeight::NeutralWord:
      return {0.15, 0.15};
    case SyllableWeight::FunctionWord:
      return {0.45, 0};
  }
  return {0, 0};
}

bool isWeak(SyllableWeight weight) {
  return weight == SyllableWeight::Unstressed || weight == SyllableWeight::FunctionWord;
}

// What each syllable of the line costs on each beat. A weak syllable between two other weak
// ones (or at the line's end after one) takes a strong beat easily: "MAR-i-NER",
// "SIC-i-LY", "is ON the".
std::vector<BeatCost> costsOf(const std::vector<SyllableWeight>& line) {
  std::vector<BeatCost> costs;
  costs.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    BeatCost c = costOf(line[i]);
    const bool weakBefore = i > 0 && isWeak(line[i - 1]);
    const bool weakAfter = i + 1 == line.size() || isWeak(line[i + 1]);
    if (isWeak(line[i]) && weakBefore && weakAfter) c.onStrong *= 0.45;
    costs.push_back(c);
  }
  return costs;
}

// The cost of laying `beats` over the syllables from `at`; kImpossible past the end.
double shapeCost(const std::vector<BeatCost>& line, size_t at, std::string_view beats) {
  if (at + beats.size() > line.size()) return kImpossible;
  double cost = 0;
  for (size_t i = 0; i < beats.size(); ++i)
    cost += beats[i] == 's' ? line[at + i].onStrong : line[at + i].onWeak;
  return cost;
}

bool allowed(Place place, bool first, bool last) {
  switch (place) {
    case Place::Anywhere:
      return true;
    case Place::First:
      return first;
    case Place::Last:
      return last;
    case Place::Inner:
      return !first && !last;
  }
  return false;
}

}  // namespace

std::vector<MeterFit> fitsOf(const std::vector<SyllableWeight>& weights, Foot foot) {
  const size_t n = weights.size();
  if (n == 0) return {};
  const std::vector<BeatCost> line = costsOf(weights);
  const FootRules& rules = rulesOf(foot);

  // best(k, i): the cheapest way to fill the first i syllables with k feet that are not the
  // line's last (the anacrusis counted in); `from` and `shape` lead back to how.
  struct Cell {
    double cost = kImpossible;
    size_t from = 0;
    const FootShape* shape = nullptr;
  };
  // No line has more feet than syllables.
  const int maxFeet = std::min<int>(kMaxFeet, static_cast<int>(n));
  std::vector<Cell> cells(static_cast<size_t>(maxFeet) * (n + 1));
  auto best = [&](int k, size_t i) -> Cell& { return cells[static_cast<size_t>(k) * (n + 1) + i]; };
  best(0, 0).cost = 0;
  for (const FootShape& extra : rules.before) {
    const double c = shapeCost(line, 0, extra.beats) + extra.penalty;
    Cell& cell = best(0, extra.beats.size());
    if (c < cell.cost) cell = {c, 0, &extra};
  }
  // What each shape costs laid from each syllable, with its penalty: the same for every foot.
  const size_t shapeCount = rules.shapes.size();
  std::vector<double> laid(shapeCount * n);
  for (size_t s = 0; s < shapeCount; ++s)
    for (size_t i = 0; i < n; ++i)
      laid[s * n + i] = shapeCost(line, i, rules.shapes[s].beats) + rules.shapes[s].penalty;
  for (int k = 0; k + 1 < maxFeet; ++k) {
    for (size_t i = 0; i < n; ++i) {
      const double here = best(k, i).cost;
      if (here == kImpossible) continue;
      for (size_t s = 0; s < shapeCount; ++s) {
        const FootShape& shape = rules.shapes[s];
        if (!allowed(shape.place, k == 0, false)) continue;
        const double total = here + laid[s * n + i];
        if (total == kImpossible) continue;
        Cell& cell = best(k + 1, i + shape.beats.size());
        if (total < cell.cost) cell = {total, i, &shape};
      }
    }
  }
  // The beats of the path that ends with k feet at syllable i, and how many of its feet
  // are substitutions (not the foot's own shape).
  const std::string_view base = rules.shapes.front().beats;
  auto pathTo = [&](int k, size_t i, std::string& beats, int& substitutions) {
    beats.resize(i);
    size_t at = i;
    while (k > 0) {
      const Cell& cell = best(k, i);
      at -= cell.shape->beats.size();
      beats.replace(at, cell.shape->beats.size(), cell.shape->beats);
      substitutions += cell.shape->beats != base ? 1 : 0;
      i = cell.from;
      --k;
    }
    if (best(0, i).shape) beats.replace(0, i, best(0, i).shape->beats);  // the anacrusis
  };

  // The last foot, with its own shapes and the weak syllables allowed after it.
  std::vector<double> endings(rules.after.size() * (n + 1), kImpossible);
  for (size_t e = 0; e < rules.after.size(); ++e)
    for (size_t i = 0; i <= n; ++i)
      if (i + rules.after[e].beats.size() == n)
        endings[e * (n + 1) + i] =
            shapeCost(line, i, rules.after[e].beats) + rules.after[e].penalty;
  std::vector<MeterFit> fits;
  for (int feet = 1; feet <= maxFeet; ++feet) {
    const int k = feet - 1;
    double bestCost = kImpossible;
    size_t bestFrom = 0;
    const FootShape* lastShape = nullptr;
    const FootShape* ending = nullptr;
    for (size_t i = 0; i < n; ++i) {
      const double here = best(k, i).cost;
      if (here == kImpossible) continue;
      for (size_t s = 0; s < shapeCount; ++s) {
        const FootShape& shape = rules.shapes[s];
        if (!allowed(shape.place, k == 0, true)) continue;
        const double upToLast = here + laid[s * n + i];
        if (upToLast >= bestCost) continue;
        const size_t end = i + shape.beats.size();
        if (end == n) {
          bestCost = upToLast;
          bestFrom = i;
          lastShape = &shape;
          ending = nullptr;
        }
        for (size_t e = 0; e < rules.after.size() && end <= n; ++e) {
          const double total = upToLast + endings[e * (n + 1) + end];
          if (total < bestCost) {
            bestCost = total;
            bestFrom = i;
            lastShape = &shape;
            ending = &rules.after[e];
          }
        }
      }
    }
    if (bestCost == kImpossible) continue;
    int substitutions = 0;
    std::string beats;
    pathTo(k, bestFrom, beats, substitutions);
    beats += lastShape->beats;
    if (ending) beats += ending->beats;
    // A triple meter is only heard when its own feet are at least half of the line's; a
    // line of iambs is no anapestic line however well it fits one. The last foot's cut
    // shapes (a dactyl's closing trochee) are the meter's own.
    if (lastShape->beats != base && lastShape->place != Place::Last) ++substitutions;
    if (base.size() == 3 && 2 * substitutions > feet)
      bestCost += kTripleSubstitutionPenalty * (2 * substitutions - feet);
    fits.push_back({foot, feet, bestCost + rules.prior, std::move(beats)});
  }
  return fits;
}

std::optional<MeterFit> bestFit(const std::vector<SyllableWeight>& line, Foot foot) {
  std::optional<MeterFit> best;
  for (MeterFit& fit : fitsOf(line, foot))
    if (!best || fit.cost < best->cost) best = std::move(fit);
  return best;
}

bool holdsMeter(double cost, size_t syllables) {
  return cost <= 0.6 + 0.2 * static_cast<double>(syllables);
}

std::string footAdjective(Foot foot) {
  switch (foot) {
    case Foot::Iamb:
      return "iambic";
    case Foot::Trochee:
      return "trochaic";
    case Foot::Anapest:
      return "anapestic";
    case Foot::Dactyl:
      return "dactylic";
    case Foot::Amphibrach:
      return "amphibrachic";
  }
  return "";
}

std::string lengthName(int feet) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "monometer",  "dimeter",   "trimeter",   "tetrameter",
      "pentameter", "hexameter", "heptameter", "octameter"};
  if (feet < 1 || feet > 8) return "";
  return std::string(kNames[feet - 1]);
}

std::string meterName(Foot foot, int feet) { return footAdjective(foot) + " " + lengthName(feet); }

}  // namespace kovani::server::poetry
