#include "poetry/poem_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>

#include "poetry/line_words.h"
#include "poetry/rhyme.h"
#include "poetry/scansion.h"

namespace kovani::server::poetry {

namespace {

// What it costs the meter to read a word in other than its usual way: a shortened form a
// little more than a different stress.
constexpr double kElidedReadingCost = 0.35;
constexpr double kOtherReadingCost = 0.2;
constexpr size_t kMaxCombinations = 24;
// A line's share of the vote for the poem's foot is capped, so one wild line cannot decide.
constexpr double kVoteCap = 1.5;
// Share of the lines a meter must hold to be the poem's (see poemMeterOf).
constexpr double kRhymedDominantShare = 0.5;
constexpr double kUnrhymedDominantShare = 2.0 / 3.0;
constexpr double kQuatrainShare = 0.6;
// How much worse than its best length a line may fit the length its poem expects.
constexpr double kLengthSlack = 0.45;
constexpr size_t kNoLine = static_cast<size_t>(-1);

struct ReadWord {
  std::string text;
  std::shared_ptr<const WordReading> reading;
  bool overridden = false;
};

// One way of reading a line: which reading each word takes.
struct Combination {
  std::vector<size_t> choice;  // per word, an index into its readings
  std::vector<SyllableWeight> weights;
  double cost = 0;  // what the unusual readings cost
};

SyllableWeight monosyllableWeight(WordRole role) {
  switch (role) {
    case WordRole::Function:
      return SyllableWeight::FunctionWord;
    case WordRole::Neutral:
      return SyllableWeight::NeutralWord;
    case WordRole::Content:
      return SyllableWeight::ContentWord;
  }
  return SyllableWeight::ContentWord;
}

std::vector<SyllableWeight> weightsOf(const std::vector<ReadWord>& words,
                                      const std::vector<size_t>& choice) {
  std::vector<SyllableWeight> weights;
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& stress = words[w].reading->readings[choice[w]].stress;
    if (stress.size() == 1) {
      // The last word of a line carries the rhyme and the voice lands on it, whatever it is
      // ("I knew not where").
      const bool lineEnd = w + 1 == words.size();
      weights.push_back(lineEnd ? SyllableWeight::ContentWord
                                : monosyllableWeight(words[w].reading->role));
      continue;
    }
    for (char digit : stress)
      weights.push_back(digit == '1'   ? SyllableWeight::Primary
                        : digit == '2' ? SyllableWeight::Secondary
                                       : SyllableWeight::Unstressed);
  }
  return weights;
}

// The ways of reading a line, the usual one first, then those with one unusual reading,
// then two, up to kMaxCombinations.
std::vector<Combination> combinationsOf(const std::vector<ReadWord>& words) {
  std::vector<Combination> combinations;
  std::vector<size_t> varied;
  for (size_t w = 0; w < words.size(); ++w)
    if (words[w].reading->readings.size() > 1) varied.push_back(w);
  auto add = [&](const std::vector<size_t>& choice) {
    Combination combination{choice, weightsOf(words, choice), 0};
    for (size_t w = 0; w < words.size(); ++w) {
      if (choice[w] == 0) continue;
      combination.cost +=
          words[w].reading->readings[choice[w]].elided ? kElidedReadingCost : kOtherReadingCost;
    }
    combinations.push_back(std::move(combination));
  };
  std::vector<size_t> usual(words.size(), 0);
  add(usual);
  for (size_t a = 0; a < varied.size(); ++a) {
    for (size_t ra = 1; ra < words[varied[a]].reading->readings.size(); ++ra) {
      if (combinations.size() >= kMaxCombinations) return combinations;
      std::vector<size_t> choice = usual;
      choice[varied[a]] = ra;
      add(choice);
    }
  }
  for (size_t a = 0; a < varied.size(); ++a) {
    for (size_t b = a + 1; b < varied.size(); ++b) {
      for (size_t ra = 1; ra < words[varied[a]].reading->readings.size(); ++ra) {
        for (size_t rb = 1; rb < words[varied[b]].reading->readings.size(); ++rb) {
          if (combinations.size() >= kMaxCombinations) return combinations;
          std::vector<size_t> choice = usual;
          choice[varied[a]] = ra;
          choice[varied[b]] = rb;
          add(choice);
        }
      }
    }
  }
  return combinations;
}

// A line's best reading in one foot and length: which combination, and the fit (owned by
// the scansions the analysis holds).
struct LineFit {
  size_t combination = 0;
  const MeterFit* fit = nullptr;
  double cost = std::numeric_limits<double>::infinity();  // the fit's and the readings'
};

// The stress a corrected count gets: the writer's, a reading with that count, or the usual
// reading's primary stress kept in place.
std::string correctedStress(const WordReading& reading, const SyllableCorrection& correction) {
  const size_t count = static_cast<size_t>(correction.syllables);
  if (correction.stress && correction.stress->size() == count) return *correction.stress;
  for (const Reading& r : reading.readings)
    if (r.stress.size() == count) return r.stress;
  if (count == 1) return "1";
  std::string stress(count, '0');
  size_t primary = 0;
  if (!reading.readings.empty()) {
    const size_t at = reading.readings.front().stress.find('1');
    if (at != std::string::npos) primary = std::min(at, count - 1);
  }
  stress[primary] = '1';
  return stress;
}

// A line's best fits: per foot, per number of feet (index 0 unused).
using FitTable = std::array<std::array<LineFit, kMaxFeet + 1>, std::size(kFeet)>;

// A line's ways of reading and its best fits.
struct LineScan {
  std::vector<Combination> combinations;
  FitTable fits;
};

bool holds(const LineFit& fit) { return fit.fit && holdsMeter(fit.cost, fit.fit->beats.size()); }

// The number of feet a line fits best in a foot (0 for none).
int bestFeetOf(const FitTable& fits, size_t foot) {
  int best = 0;
  for (int feet = 1; feet <= kMaxFeet; ++feet)
    if (fits[foot][feet].fit && (best == 0 || fits[foot][feet].cost < fits[foot][best].cost))
      best = feet;
  return best;
}

// True when a line reads in that many feet nearly as well as in its best number: a line of
// seven syllables is a headless tetrameter as readily as a trimeter with a feminine ending,
// but a pentameter is no tetrameter.
bool readsIn(const FitTable& fits, size_t foot, int feet) {
  const int best = bestFeetOf(fits, foot);
  return best > 0 && holds(fits[foot][feet]) &&
         fits[foot][feet].cost <= fits[foot][best].cost + kLengthSlack;
}

// The meter a poem is in, and the number of feet it expects of each line (0: any).
struct PoemMeter {
  std::string name;
  Foot foot = Foot::Iamb;
  std::vector<int> feetOfLine;
};

// The quatrains of a poem for the hymn meters: its stanzas, or in a poem without stanza
// breaks, four lines at a time. Lines are those with syllables.
std::vector<std::vector<size_t>> quatrainsOf(const std::vector<size_t>& judged,
                                             const std::vector<int>& stanzaOf) {
  std::vector<std::vector<size_t>> stanzas;
  for (size_t i : judged) {
    if (stanzas.empty() || stanzaOf[i] != stanzaOf[stanzas.back().back()]) stanzas.emplace_back();
    stanzas.back().push_back(i);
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

// The poem's meter: a hymn meter when enough of its quatrains hold one (iambic 4-3-4-3 is
// common meter, 3-3-4-3 short meter), else the length of the poem's foot that the most lines
// hold, when they are enough: more than half of a rhymed poem's lines, two thirds of an
// unrhymed one's (unrhymed verse in a meter keeps to it; free verse falls into one now and
// then).
std::optional<PoemMeter> poemMeterOf(const std::vector<LineScan>& scans,
                                     const std::vector<size_t>& judged,
                                     const std::vector<int>& stanzaOf, size_t foot, bool rhymed) {
  if (judged.empty()) return std::nullopt;
  if (kFeet[foot] == Foot::Iamb) {
    const std::vector<std::vector<size_t>> quatrains = quatrainsOf(judged, stanzaOf);
    const std::pair<const char*, std::array<int, 4>> hymns[] = {{"common meter", {4, 3, 4, 3}},
                                                                {"short meter", {3, 3, 4, 3}}};
    for (const auto& [name, lengths] : hymns) {
      size_t holding = 0;
      for (const auto& quatrain : quatrains) {
        if (quatrain.size() != 4) continue;
        bool all = true;
        for (size_t k = 0; k < 4; ++k)
          all = all && readsIn(scans[quatrain[k]].fits, foot, lengths[k]);
        holding += all ? 1 : 0;
      }
      if (!quatrains.empty() && holding >= kQuatrainShare * static_cast<double>(quatrains.size())) {
        PoemMeter meter{name, Foot::Iamb, std::vector<int>(scans.size(), 0)};
        for (const auto& quatrain : quatrains)
          if (quatrain.size() == 4)
            for (size_t k = 0; k < 4; ++k) meter.feetOfLine[quatrain[k]] = lengths[k];
        return meter;
      }
    }
  }
  // The length most lines fit best, and how many lines read in it.
  std::array<size_t, kMaxFeet + 1> votes{};
  for (size_t i : judged) ++votes[bestFeetOf(scans[i].fits, foot)];
  int bestFeet = 0;
  for (int feet = 1; feet <= kMaxFeet; ++feet)
    if (votes[feet] > votes[bestFeet]) bestFeet = feet;
  size_t bestCount = 0;
  for (size_t i : judged)
    bestCount += bestFeet > 0 && readsIn(scans[i].fits, foot, bestFeet) ? 1 : 0;
  const double share = static_cast<double>(bestCount) / static_cast<double>(judged.size());
  if (bestFeet == 0 || (rhymed ? share <= kRhymedDominantShare : share < kUnrhymedDominantShare))
    return std::nullopt;
  return PoemMeter{meterName(kFeet[foot], bestFeet), kFeet[foot],
                   std::vector<int>(scans.size(), bestFeet)};
}

// A line of the poem with its words read, corrections applied.
struct ReadLine {
  std::string text;
  std::vector<ReadWord> words;  // the words that have readings
  int stanza = 0;               // blank lines separate stanzas
};

std::vector<ReadLine> readLines(std::string_view text, const WordReader& words,
                                const SyllableCorrections& corrections) {
  std::vector<ReadLine> lines;
  int stanza = 0;
  bool previousBlank = false;
  for (std::string& lineText : splitLines(text)) {
    ReadLine line{std::move(lineText), {}, 0};
    for (const auto& word : wordsOfLine(line.text)) {
      ReadWord read{word.text, words.read(word.text), false};
      if (read.reading->readings.empty()) continue;
      const auto c =
          corrections.empty() ? corrections.end() : corrections.find(correctionKey(word.text));
      if (c != corrections.end()) {
        auto corrected = std::make_shared<WordReading>(*read.reading);
        corrected->readings = {{correctedStress(*read.reading, c->second), false}};
        read.reading = std::move(corrected);
        read.overridden = true;
      }
      line.words.push_back(std::move(read));
    }
    const bool blank = line.words.empty();
    if (!blank && previousBlank && !lines.empty()) ++stanza;
    line.stanza = stanza;
    previousBlank = blank;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The best fit of a line in a foot, whatever its length; null when it has none.
const LineFit* bestOf(const FitTable& fits, size_t foot) {
  const int feet = bestFeetOf(fits, foot);
  return feet > 0 ? &fits[foot][feet] : nullptr;
}

// The poem's foot: the one its lines fit best, each line's vote capped.
size_t poemFootOf(const std::vector<LineScan>& scans, const std::vector<size_t>& judged) {
  size_t poemFoot = 0;
  double poemFootCost = std::numeric_limits<double>::infinity();
  for (size_t f = 0; f < std::size(kFeet); ++f) {
    double total = 0;
    for (size_t i : judged) {
      const LineFit* best = bestOf(scans[i].fits, f);
      if (!best) continue;
      const double n = static_cast<double>(best->fit->beats.size());
      total += std::min(best->cost / std::max(1.0, n), kVoteCap);
    }
    if (total < poemFootCost) {
      poemFootCost = total;
      poemFoot = f;
    }
  }
  return poemFoot;
}

// A line's fit: in the poem's meter when it reads in it, else in its own best meter when
// that holds, else none (the line is in no meter and every word takes its usual reading).
std::optional<LineFit> chosenFit(const FitTable& fits, size_t poemFoot, int poemFeet) {
  if (poemFeet > 0 && readsIn(fits, poemFoot, poemFeet)) return fits[poemFoot][poemFeet];
  const LineFit* own = nullptr;
  for (size_t f = 0; f < std::size(kFeet); ++f) {
    const LineFit* best = bestOf(fits, f);
    if (best && (!own || best->cost < own->cost)) own = best;
  }
  if (own && holds(*own)) return *own;
  return std::nullopt;
}

LineAnalysis lineAnalysisOf(size_t index, const ReadLine& read, const LineScan& scan,
                            const std::optional<LineFit>& chosen) {
  LineAnalysis line;
  line.index = index;
  line.text = read.text;
  if (chosen) line.meterHint = meterName(chosen->fit->foot, chosen->fit->feet);
  if (read.words.empty()) return line;
  const std::vector<size_t>& choice = scan.combinations[chosen ? chosen->combination : 0].choice;
  const std::string* beats = chosen ? &chosen->fit->beats : nullptr;
  size_t syllable = 0;
  for (size_t w = 0; w < read.words.size(); ++w) {
    const ReadWord& word = read.words[w];
    std::string stress = word.reading->readings[choice[w]].stress;
    if (stress.size() == 1) {
      // A one-syllable word takes the beat it falls on, or leans by its kind; the last word
      // of a line carries its voice.
      const bool lineEnd = w + 1 == read.words.size();
      if (beats && syllable < beats->size())
        stress = (*beats)[syllable] == 's' ? "1" : "0";
      else
        stress = word.reading->role == WordRole::Function && !lineEnd ? "0" : "1";
    }
    syllable += stress.size();
    line.syllables += static_cast<int>(stress.size());
    line.pattern += stress;
    line.words.push_back({word.text, static_cast<int>(stress.size()), stress, word.reading->unknown,
                          word.overridden});
  }
  line.endWord = read.words.back().text;
  return line;
}

}  // namespace

std::string correctionKey(std::string_view word) { return lowerCased(word); }

PoemReader::PoemReader(const WordReader& words) : words_(words) {}

std::shared_ptr<const PoemReader::PatternFits> PoemReader::fitsOfPattern(
    const std::vector<SyllableWeight>& weights) const {
  std::string key;
  for (SyllableWeight weight : weights) key += static_cast<char>('a' + static_cast<int>(weight));
  {
    std::lock_guard<std::mutex> lock(patternsMutex_);
    if (const auto found = patterns_.find(key); found != patterns_.end()) return found->second;
  }
  auto fits = std::make_shared<PatternFits>();
  for (Foot foot : kFeet) fits->push_back(poetry::fitsOf(weights, foot));
  std::lock_guard<std::mutex> lock(patternsMutex_);
  if (patterns_.size() >= kCachedPatterns) patterns_.clear();
  patterns_.emplace(std::move(key), fits);
  return fits;
}

PoemAnalysis PoemReader::read(std::string_view text, const SyllableCorrections& corrections) const {
  const std::vector<ReadLine> lines = readLines(text, words_, corrections);

  // The rhyme first: whether the poem rhymes bears on how regular its meter must be.
  std::vector<RhymeLine> rhymeLines;
  std::vector<size_t> rhymeLineOf(lines.size(), kNoLine);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].words.empty()) continue;
    rhymeLineOf[i] = rhymeLines.size();
    rhymeLines.push_back({lines[i].words.back().reading.get(), lines[i].stanza});
  }
  const RhymeScheme scheme = rhymeSchemeOf(rhymeLines);

  // Every line's best fit in every foot and length, over the ways of reading it.
  std::vector<LineScan> scans(lines.size());
  std::vector<std::shared_ptr<const PatternFits>> scansions;  // keeps the fits pointed to
  std::vector<size_t> judged;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].words.empty()) continue;
    scans[i].combinations = combinationsOf(lines[i].words);
    for (size_t c = 0; c < scans[i].combinations.size(); ++c) {
      const Combination& combination = scans[i].combinations[c];
      if (combination.weights.empty()) continue;
      scansions.push_back(fitsOfPattern(combination.weights));
      for (size_t f = 0; f < std::size(kFeet); ++f) {
        for (const MeterFit& fit : (*scansions.back())[f]) {
          LineFit& slot = scans[i].fits[f][fit.feet];
          if (fit.cost + combination.cost < slot.cost)
            slot = {c, &fit, fit.cost + combination.cost};
        }
      }
    }
    const bool voiced = std::any_of(scans[i].combinations.begin(), scans[i].combinations.end(),
                                    [](const Combination& c) { return !c.weights.empty(); });
    if (voiced) judged.push_back(i);
  }

  std::vector<int> stanzaOf;
  for (const ReadLine& line : lines) stanzaOf.push_back(line.stanza);
  const size_t foot = poemFootOf(scans, judged);
  const std::optional<PoemMeter> meter =
      poemMeterOf(scans, judged, stanzaOf, foot, scheme.scheme.has_value());

  PoemAnalysis analysis;
  analysis.meterSummary = meter ? std::optional<std::string>(meter->name) : std::nullopt;
  analysis.rhymeScheme = scheme.scheme;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<LineFit> chosen =
        chosenFit(scans[i].fits, foot, meter ? meter->feetOfLine[i] : 0);
    LineAnalysis line = lineAnalysisOf(i, lines[i], scans[i], chosen);
    if (rhymeLineOf[i] != kNoLine) line.rhymeLetter = scheme.letters[rhymeLineOf[i]];
    analysis.lines.push_back(std::move(line));
  }
  return analysis;
}

}  // namespace kovani::server::poetry
