#include "reports/meter_wobble.h"

#include <string>
#include <vector>

#include "poetry/scansion.h"

namespace kovani::server::reports {

namespace {

// The quatrains of the judged lines as the reader groups them for the hymn meters: the
// stanzas, or four lines at a time when the whole poem is one stanza of several quatrains.
std::vector<std::vector<size_t>> quatrainsOf(const std::vector<size_t>& judged) {
  std::vector<std::vector<size_t>> stanzas;
  size_t previous = 0;
  for (size_t i : judged) {
    // The lines between two judged lines are blank: a stanza break.
    if (stanzas.empty() || i > previous + 1) stanzas.emplace_back();
    stanzas.back().push_back(i);
    previous = i;
  }
  if (stanzas.size() == 1 && stanzas.front().size() % 4 == 0 && stanzas.front().size() > 4) {
    std::vector<std::vector<size_t>> quatrains;
    for (size_t i = 0; i < stanzas.front().size(); i += 4)
      quatrains.emplace_back(stanzas.front().begin() + static_cast<long>(i),
                             stanzas.front().begin() + static_cast<long>(i) + 4);
    return quatrains;
  }
  return stanzas;
}

// The meter hints that hold the dominant meter, line by line.
std::vector<std::vector<std::string>> heldHints(const poetry::PoemAnalysis& analysis,
                                                const std::vector<size_t>& judged,
                                                const std::string& dominant) {
  std::vector<std::vector<std::string>> held(analysis.lines.size());
  std::vector<int> hymn;
  if (dominant == "common meter") hymn = {4, 3, 4, 3};
  if (dominant == "short meter") hymn = {3, 3, 4, 3};
  if (hymn.empty()) {
    for (size_t i : judged) held[i] = {dominant};
    return held;
  }
  const auto iambic = [](int feet) { return poetry::meterName(poetry::Foot::Iamb, feet); };
  for (size_t i : judged) held[i] = {iambic(4), iambic(3)};
  for (const auto& quatrain : quatrainsOf(judged)) {
    if (quatrain.size() != 4) continue;
    for (size_t k = 0; k < 4; ++k) held[quatrain[k]] = {iambic(hymn[k])};
  }
  return held;
}

// What to say when no meter prevails: the meter most lines come nearest to, if any.
std::string unsettledNote(const poetry::PoemAnalysis& analysis, const std::vector<size_t>& judged) {
  std::vector<std::pair<std::string, size_t>> hints;  // in order of first appearance
  for (size_t i : judged) {
    const auto& hint = analysis.lines[i].meterHint;
    if (!hint) continue;
    auto found = hints.begin();
    while (found != hints.end() && found->first != *hint) ++found;
    if (found == hints.end())
      hints.emplace_back(*hint, 1);
    else
      ++found->second;
  }
  auto nearest = hints.begin();
  for (auto h = hints.begin(); h != hints.end(); ++h)
    if (h->second > nearest->second) nearest = h;
  // A meter that one short line falls into is chance, not a leaning.
  if (nearest == hints.end() || nearest->second < 2 || 3 * nearest->second < judged.size())
    return "No meter holds most of these lines: they read as free verse.";
  return "No meter holds most of these lines; the nearest is " + nearest->first + ", in " +
         std::to_string(nearest->second) + " of " + std::to_string(judged.size()) + ".";
}

}  // namespace

nlohmann::json meterWobbleReport(std::string_view text, const poetry::PoemReader& reader) {
  const poetry::PoemAnalysis analysis = reader.read(text);
  std::vector<size_t> judged;
  for (const poetry::LineAnalysis& line : analysis.lines)
    if (!line.words.empty()) judged.push_back(line.index);

  nlohmann::json wobbles = nlohmann::json::array();
  size_t conforming = 0;
  nlohmann::json note = nullptr;
  if (analysis.meterSummary) {
    const auto held = heldHints(analysis, judged, *analysis.meterSummary);
    for (size_t i : judged) {
      const poetry::LineAnalysis& line = analysis.lines[i];
      bool holds = false;
      for (const std::string& hint : held[i]) holds = holds || line.meterHint == hint;
      if (holds) {
        ++conforming;
        continue;
      }
      wobbles.push_back({{"index", line.index},
                         {"text", line.text},
                         {"syllables", line.syllables},
                         {"hint", line.meterHint ? nlohmann::json(*line.meterHint) : nullptr}});
    }
  } else {
    note = unsettledNote(analysis, judged);
  }
  return {{"report", "meter-wobble"},
          {"ok", true},
          {"dominant", analysis.meterSummary ? nlohmann::json(*analysis.meterSummary) : nullptr},
          {"conforming", conforming},
          {"total", judged.size()},
          {"wobbles", std::move(wobbles)},
          {"note", std::move(note)}};
}

}  // namespace kovani::server::reports
