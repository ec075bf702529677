/*
 * Builds the checklist a chosen poetic form asks of a draft. formChecks takes the poem's analysis,
 * gets its written lines through writtenLinesOf, and picks by form slug a fixed set of rule
 * builders (line count, stanza shape, rhyme scheme, meter, syllables, refrains, sestina end words,
 * ghazal radif and qafia). Each builder returns a FormCheck with a mark (Met, Close or NotYet),
 * observed and expected values and joined notes, built with the small text helpers at the top.
 * Rhyme judgements go through the word reader's readings and the rhyme-group helpers. checkJson
 * turns one check into the JSON the desk reads, and an unknown slug yields no checks.
 */
#include "poetry/form_checks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "poetry/form_lines.h"
#include "poetry/forms.h"
#include "poetry/line_words.h"
#include "poetry/radif.h"
#include "poetry/rhyme_groups.h"
#include "poetry/scansion.h"

namespace kovani::server::poetry {

namespace {

// Compared by exact string equality with each line's meterHint and with the poem's meterSummary,
// so it must match the text the scansion reports.
constexpr const char* kPentameter = "iambic pentameter";
// Shares of a draft's lines that must scan as the form's meter for the rule to be met, and to
// be close. The sonnets and blank verse of the evaluation set keep 13 of 14 lines and more in
// it; 70 % leaves a draft room for the lines a poet roughens on purpose.
constexpr double kMeterMetShare = 0.7;
// A share under kMeterMetShare but at least this one makes the meter check Close; for example 6 of
// 14 lines (about 0.43) is Close and 5 of 14 (about 0.36) is NotYet.
constexpr double kMeterCloseShare = 0.4;
// Blank verse still counts as unrhymed with this share of its lines meeting a rhyme by chance.
constexpr double kChanceRhymeShare = 0.2;
// A refrain that keeps this share of its words in order is a varied return, not a new line.
constexpr double kVariedRefrainShare = 0.6;
// The sestina's turn: each stanza's end words are the previous stanza's taken in this order.
constexpr std::array<int, 6> kSestinaTurn = {6, 1, 5, 2, 4, 3};
// At most this many lines are named in a note.
constexpr size_t kNamedLines = 3;

// Zero takes the plural: numbered(1, "line", "lines") gives "1 line", numbered(0, ...) gives "0
// lines".
std::string numbered(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "6, 12, 18"
std::string commaList(const std::vector<int>& numbers) {
  std::string text;
  // The separator goes in only once text holds a number, so the first number is written without a
  // leading comma.
  for (int number : numbers) text += (text.empty() ? "" : ", ") + std::to_string(number);
  return text;
}

// "line 3", "lines 3 and 7", "lines 3, 7, 9 and more"
std::string lineNames(const std::vector<int>& lines) {
  if (lines.size() == 1) return "line " + std::to_string(lines.front());
  std::string text = "lines ";
  const size_t named = std::min(lines.size(), kNamedLines);
  for (size_t i = 0; i < named; ++i) {
    if (i > 0) text += i + 1 == named && lines.size() == named ? " and " : ", ";
    text += std::to_string(lines[i]);
  }
  if (lines.size() > named) text += " and more";
  return text;
}

std::string capitalised(std::string text) {
  // Raises only an ASCII lowercase first letter (subtracting 32 moves 'a'..'z' onto 'A'..'Z'); any
  // other first byte, including the start of a multibyte character, stays as it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// "5-7-5"
std::string dashed(const std::vector<int>& numbers) {
  std::string text;
  for (int number : numbers) text += (text.empty() ? "" : "-") + std::to_string(number);
  return text;
}

// Wraps the text in typographic double quotes, written as UTF-8 in the source.
std::string inQuotes(const std::string& text) { return "“" + text + "”"; }

FormCheck makeCheck(std::string rule, std::string label) {
  FormCheck check;
  check.rule = std::move(rule);
  check.label = std::move(label);
  return check;
}

// Notes pile up on one check, separated by a single space; an empty note is skipped, so callers
// may pass "" when there is nothing to say.
void addNote(FormCheck& check, const std::string& note) {
  if (note.empty()) return;
  check.note = check.note ? *check.note + " " + note : note;
}

// Appended to a passing check to say the judgement covers only a partial draft, e.g. "So far, over
// the 8 lines written."
std::string soFar(int written) {
  return "So far, over the " + numbered(written, "line", "lines") + " written.";
}

// The word a line ends on, as rules compare it; empty for a line without one.
std::string endKey(const LineAnalysis& line) {
  // An empty key also stands for a line without an end word, which sestinaWords treats as not yet
  // written.
  return line.endWord ? comparableWord(*line.endWord) : std::string();
}

// The outcome of one scheme: observed is the reader's rhyme pattern in scheme shape, problems
// ranks schemes against each other, and notes keeps at most two messages.
struct SchemeJudgement {
  CheckMark mark = CheckMark::NotYet;
  int problems = 0;
  std::string observed;
  std::vector<std::string> notes;
};

// Judges the written lines against a rhyme scheme ("ABAB CDCD EFEF GG") by its pattern of
// equal letters: the lines of each letter must rhyme together, and lines of different letters
// should not share a rhyme. Judges only the lines written so far that the scheme covers.
SchemeJudgement judgeScheme(const std::vector<WrittenLine>& written, std::string_view scheme,
                            const WordReader& words) {
  // Splits the scheme into its letters and the places where stanzas break: "ABAB CDCD" gives
  // letters "ABABCDCD" and breaks {4}, so the observed pattern gets a space before the fifth
  // written line.
  std::string letters;
  std::set<size_t> breaks;  // positions after which the scheme has a space
  for (char c : scheme) {
    if (c == ' ')
      breaks.insert(letters.size());
    else
      letters += c;
  }
  // Lines past the scheme's length are never judged here; rhymeSchemeCheck notes them instead.
  const size_t judged = std::min(written.size(), letters.size());
  // An entry stays empty for a line without an end word, and the grouping below still passes its
  // null pointer on.
  std::vector<std::shared_ptr<const WordReading>> ends(judged);
  for (size_t i = 0; i < judged; ++i)
    if (written[i].line->endWord) ends[i] = words.read(*written[i].line->endWord);

  SchemeJudgement judgement;
  // The observed scheme: the reader's letters relabelled in order of first appearance.
  std::map<std::string, char> relabelled;
  // The new letter's code is taken before emplace inserts it, so the first reader letter seen
  // becomes 'A'; a letter already seen keeps its label, so reader letters "c", "a", "c" show as
  // "ABA". A line the reader gave no letter shows as 'x'.
  for (size_t i = 0; i < judged; ++i) {
    if (i > 0 && breaks.count(i)) judgement.observed += ' ';
    const auto& letter = written[i].line->rhymeLetter;
    if (!letter) {
      judgement.observed += 'x';
      continue;
    }
    const auto found = relabelled.emplace(*letter, static_cast<char>('A' + relabelled.size()));
    // Past 26 distinct reader letters the labels run out of the alphabet and '?' is written
    // instead.
    judgement.observed += relabelled.size() <= 26 ? found.first->second : '?';
  }

  bool judgedAny = false, repeated = false;
  std::map<char, std::vector<size_t>> groups;
  // Groups line positions by scheme letter; a letter with only one written line so far has nothing
  // to rhyme against and is passed over.
  for (size_t i = 0; i < judged; ++i) groups[letters[i]].push_back(i);
  for (const auto& [letter, members] : groups) {
    if (members.size() < 2) continue;
    judgedAny = true;
    std::vector<const WordReading*> readings;
    for (size_t i : members) readings.push_back(ends[i].get());
    // rhymeGroupHold weighs the whole group's end words together; apart indexes into members, so
    // it is mapped back through members to name the line that breaks the group, against the
    // group's first line.
    const RhymeGroupHold hold = rhymeGroupHold(readings);
    const std::string apart = std::to_string(written[members[hold.apart]].number);
    const std::string first = std::to_string(written[members.front()].number);
    if (hold.link == RhymeLink::None) {
      ++judgement.problems;
      judgement.notes.push_back(std::string(1, letter) + " rhyme: line " + apart +
                                " doesn't rhyme with line " + first + ".");
    } else if (hold.link == RhymeLink::Slant) {
      judgement.notes.push_back(std::string(1, letter) + " rhyme: line " + apart +
                                " is a slant rhyme.");
    } else if (hold.link == RhymeLink::Repeat) {
      repeated = true;
      judgement.notes.push_back(std::string(1, letter) + " rhyme: line " + apart +
                                " repeats its end word instead of rhyming.");
    }
  }
  // Two rhymes the scheme keeps apart that the reader heard as one.
  std::set<std::pair<char, char>> merged;
  // Looks for pairs of lines the scheme gives different letters but the reader gives one letter
  // and a full rhyme; each ordered pair of scheme letters is reported once, however many line
  // pairs share it.
  for (size_t i = 0; i < judged; ++i) {
    for (size_t j = i + 1; j < judged; ++j) {
      const auto& a = written[i].line->rhymeLetter;
      const auto& b = written[j].line->rhymeLetter;
      if (letters[i] == letters[j] || !a || !b || *a != *b) continue;
      if (rhymeLinkBetween(ends[i].get(), ends[j].get()) != RhymeLink::Full) continue;
      if (!merged.insert({letters[i], letters[j]}).second) continue;
      judgement.notes.push_back("Lines " + std::to_string(written[i].number) + " and " +
                                std::to_string(written[j].number) + " share one rhyme where the " +
                                "scheme has two (" + letters[i] + " and " + letters[j] + ").");
    }
  }
  if (!judgedAny) {
    size_t firstRepeat = 0;
    while (firstRepeat < letters.size() && letters.find(letters[firstRepeat]) == firstRepeat)
      ++firstRepeat;
    judgement.notes = {"The first rhyme pair closes at line " + std::to_string(firstRepeat + 1) +
                       "."};
    judgement.problems = 1;
    return judgement;
  }
  // Group notes come first in letter order and merge notes after them, so trimming to two can drop
  // the merge notes.
  if (judgement.notes.size() > 2) judgement.notes.resize(2);
  // A group that does not rhyme at all makes it NotYet; repeated end words or merged rhymes only
  // make it Close. Merges are added to problems after the mark is set, so they still count when
  // schemes are ranked.
  judgement.mark = judgement.problems > 0        ? CheckMark::NotYet
                   : repeated || !merged.empty() ? CheckMark::Close
                                                 : CheckMark::Met;
  judgement.problems += static_cast<int>(merged.size());
  return judgement;
}

// Turns a mark into an order so that Met beats Close beats NotYet when schemes are compared.
int markRank(CheckMark mark) {
  return mark == CheckMark::Met ? 2 : mark == CheckMark::Close ? 1 : 0;
}

// The rhyme scheme rule; with several schemes, the draft is judged by the one it comes
// closest to (which the check's `expected` names).
FormCheck rhymeSchemeCheck(const std::vector<WrittenLine>& written,
                           const std::vector<std::string>& schemes, std::string label,
                           const WordReader& words) {
  FormCheck check = makeCheck("rhyme-scheme", std::move(label));
  std::optional<SchemeJudgement> best;
  std::string bestScheme;
  // A later scheme wins only with a better mark, or the same mark and fewer problems; on a full
  // tie the earlier scheme stays, so the order callers give sets which scheme is named. Every
  // caller passes at least one scheme, so best is set after the loop.
  for (const std::string& scheme : schemes) {
    SchemeJudgement judgement = judgeScheme(written, scheme, words);
    if (!best || markRank(judgement.mark) > markRank(best->mark) ||
        (judgement.mark == best->mark && judgement.problems < best->problems)) {
      best = std::move(judgement);
      bestScheme = scheme;
    }
  }
  check.mark = best->mark;
  // An empty observed pattern means no line was written yet.
  check.observed = best->observed.empty() ? std::string("none yet") : best->observed;
  check.expected = bestScheme;
  for (const std::string& note : best->notes) addNote(check, note);
  size_t schemeLines = 0;
  for (char c : bestScheme) schemeLines += c == ' ' ? 0 : 1;
  // A partial draft that is passing so far says so; a failing one needs no reminder.
  if (check.mark != CheckMark::NotYet && written.size() < schemeLines)
    addNote(check, soFar(static_cast<int>(written.size())));
  if (written.size() > schemeLines)
    addNote(check, "Lines past " + std::to_string(schemeLines) + " are left out.");
  return check;
}

// Only the exact count is Met; both too few and too many lines are NotYet, each with its own note.
FormCheck lineCountCheck(const std::vector<WrittenLine>& written, int expected) {
  FormCheck check = makeCheck("line-count", std::to_string(expected) + " lines");
  const int count = static_cast<int>(written.size());
  check.observed = count;
  check.expected = expected;
  check.mark = count == expected ? CheckMark::Met : CheckMark::NotYet;
  if (count < expected) addNote(check, numbered(expected - count, "line", "lines") + " to go.");
  if (count > expected)
    addNote(check, numbered(count - expected, "line", "lines") + " more than the form holds.");
  return check;
}

FormCheck stanzaShapeCheck(const std::vector<WrittenLine>& written, const std::vector<int>& shape,
                           std::string label) {
  FormCheck check = makeCheck("stanza-shape", std::move(label));
  std::vector<int> sizes;
  for (const WrittenLine& line : written) {
    // A new entry is opened when a line's stanza index reaches the count so far; with stanzas
    // numbered 0, 1, 2 in order this yields the size of each stanza, e.g. lines in stanzas
    // 0,0,0,1,1 give 3-2.
    if (sizes.size() <= static_cast<size_t>(line.stanza)) sizes.push_back(0);
    ++sizes.back();
  }
  check.observed = sizes.empty() ? std::string("none yet") : dashed(sizes);
  check.expected = dashed(shape);
  int total = 0;
  for (int size : shape) total += size;
  // A partial draft keeps the shape while every stanza but its last is whole and the last is
  // not too long.
  bool onTheWay = !sizes.empty() && sizes.size() <= shape.size();
  // Every stanza before the last must match the form exactly and the last may still be growing:
  // for the villanelle's 3-3-3-3-3-4, sizes 3-3-2 are on the way, while 3-4 or 2-3 are not.
  for (size_t i = 0; onTheWay && i < sizes.size(); ++i)
    onTheWay = i + 1 < sizes.size() ? sizes[i] == shape[i] : sizes[i] <= shape[i];
  // A finished shape is Met; an unfinished one on the way is also Met while fewer than the form's
  // total lines are written, with a so-far note.
  if (sizes == shape) {
    check.mark = CheckMark::Met;
  } else if (onTheWay && static_cast<int>(written.size()) < total) {
    check.mark = CheckMark::Met;
    addNote(check, soFar(static_cast<int>(written.size())));
  } else {
    check.mark = CheckMark::NotYet;
    // One long stanza most likely means the writer has not used blank lines, so that advice
    // replaces the per-stanza note.
    if (sizes.size() == 1 && sizes.front() > shape.front()) {
      addNote(check, "Set the stanzas apart with blank lines.");
    } else {
      // Only the first stanza that differs is named; a stanza past the form's count gets a note
      // about how many stanzas the form has instead.
      for (size_t i = 0; i < sizes.size(); ++i) {
        if (i < shape.size() && sizes[i] == shape[i]) continue;
        addNote(check, i < shape.size()
                           ? "Stanza " + std::to_string(i + 1) + " has " +
                                 numbered(sizes[i], "line", "lines") + "; the form's has " +
                                 std::to_string(shape[i]) + "."
                           : "The form has " +
                                 numbered(static_cast<int>(shape.size()), "stanza", "stanzas") +
                                 ".");
        break;
      }
    }
  }
  return check;
}

// Lines with no syllables (blank or unread) are left out of the count, so the share is of voiced
// lines only.
FormCheck pentameterCheck(const std::vector<WrittenLine>& written, const PoemAnalysis& analysis) {
  FormCheck check = makeCheck("meter", "Iambic pentameter");
  check.expected = std::string(kPentameter);
  int voiced = 0;
  std::vector<int> off;
  for (const WrittenLine& line : written) {
    if (line.line->syllables == 0) continue;
    ++voiced;
    if (line.line->meterHint != kPentameter) off.push_back(line.number);
  }
  if (voiced == 0) {
    check.observed = std::string("no line yet");
    addNote(check, "No line to scan yet.");
    return check;
  }
  const int holding = voiced - static_cast<int>(off.size());
  check.observed = std::to_string(holding) + " of " + numbered(voiced, "line", "lines");
  // For example 10 of 14 voiced lines in pentameter gives about 0.71, Met; 9 of 14 gives about
  // 0.64, which is Close unless another iambic length decides it below.
  const double share = static_cast<double>(holding) / voiced;
  // Another length of the iambic line (a tetrameter villanelle) is close to the form.
  const bool otherMeter = analysis.meterSummary && *analysis.meterSummary != kPentameter &&
                          analysis.meterSummary->rfind("iambic ", 0) == 0;
  if (share >= kMeterMetShare) {
    check.mark = CheckMark::Met;
  } else if (otherMeter) {
    check.mark = CheckMark::Close;
    addNote(check,
            "It keeps to " + *analysis.meterSummary + "; the form's line is iambic pentameter.");
    // Returns early so the note names the meter the draft keeps rather than listing its off lines.
    return check;
  } else {
    check.mark = share >= kMeterCloseShare ? CheckMark::Close : CheckMark::NotYet;
  }
  if (!off.empty())
    addNote(check,
            capitalised(lineNames(off)) + (off.size() == 1 ? " scans" : " scan") + " otherwise.");
  return check;
}

// The weights of a line's syllables as the reader weighs them: the stress of longer words,
// the kind of a one-syllable word, and the voice landing on the last word.
std::vector<SyllableWeight> weightsOf(const LineAnalysis& line, const WordReader& words) {
  // Reads the raw stress of each word, so any character other than '1' or '2' counts as
  // unstressed.
  std::vector<SyllableWeight> weights;
  for (size_t w = 0; w < line.words.size(); ++w) {
    const WordAnalysis& word = line.words[w];
    if (word.stress.size() == 1) {
      // A one-syllable word that ends the line always weighs as a content word, whatever its role.
      if (w + 1 == line.words.size()) {
        weights.push_back(SyllableWeight::ContentWord);
        continue;
      }
      // Other one-syllable words take their weight from the word reader's role.
      switch (words.read(word.word)->role) {
        case WordRole::Function:
          weights.push_back(SyllableWeight::FunctionWord);
          break;
        case WordRole::Neutral:
          weights.push_back(SyllableWeight::NeutralWord);
          break;
        case WordRole::Content:
          weights.push_back(SyllableWeight::ContentWord);
          break;
      }
      continue;
    }
    for (char digit : word.stress)
      weights.push_back(digit == '1'   ? SyllableWeight::Primary
                        : digit == '2' ? SyllableWeight::Secondary
                                       : SyllableWeight::Unstressed);
  }
  return weights;
}

// True when a line runs in `feet` beats of a triple foot (da-da-DUM, or da-DUM-da when its
// first weak syllable is dropped).
bool runsInTripleFeet(const LineAnalysis& line, int feet, const WordReader& words) {
  // Tries the anapest fit first and then the amphibrach; any fit with the asked number of feet
  // whose cost holdsMeter accepts is enough.
  const std::vector<SyllableWeight> weights = weightsOf(line, words);
  for (Foot foot : {Foot::Anapest, Foot::Amphibrach})
    for (const MeterFit& fit : fitsOf(weights, foot))
      if (fit.feet == feet && holdsMeter(fit.cost, weights.size())) return true;
  return false;
}

// The limerick's long or short lines: `positions` in `feet` triple beats, each of
// `fewest`..`most` syllables.
FormCheck limerickBeatCheck(const std::vector<WrittenLine>& written,
                            const std::vector<int>& positions, int feet, int fewest, int most,
                            std::string rule, std::string label, const WordReader& words) {
  FormCheck check = makeCheck(std::move(rule), std::move(label));
  // The expected range is written with an en dash, e.g. "7–10 syllables each".
  check.expected = std::to_string(fewest) + "–" + std::to_string(most) + " syllables each";
  std::vector<int> counts, offRhythm, offLength;
  for (int position : positions) {
    // Positions are 1-based line numbers; a position not yet written is skipped and adds nothing
    // to the observed counts.
    if (position > static_cast<int>(written.size())) continue;
    const LineAnalysis& line = *written[static_cast<size_t>(position - 1)].line;
    counts.push_back(line.syllables);
    // Length is judged first and the beat only for lines of the right length, so a line is
    // reported under one fault at most.
    if (line.syllables < fewest || line.syllables > most)
      offLength.push_back(position);
    else if (!runsInTripleFeet(line, feet, words))
      offRhythm.push_back(position);
  }
  if (counts.empty()) {
    check.observed = std::string("none yet");
    // With no lines of these positions written yet, the note points to the first position.
    addNote(check, "They start at line " + std::to_string(positions.front()) + ".");
    return check;
  }
  check.observed = dashed(counts);
  // A wrong length makes the check NotYet and names the first such line; a right length in the
  // wrong beat only makes it Close.
  if (!offLength.empty()) {
    check.mark = CheckMark::NotYet;
    const int at = offLength.front();
    addNote(check, "Line " + std::to_string(at) + " has " +
                       numbered(written[static_cast<size_t>(at - 1)].line->syllables, "syllable",
                                "syllables") +
                       ".");
  } else if (!offRhythm.empty()) {
    check.mark = CheckMark::Close;
    addNote(check, capitalised(lineNames(offRhythm)) + (offRhythm.size() == 1 ? " is" : " are") +
                       " not in the da-da-DUM beat.");
  } else {
    check.mark = CheckMark::Met;
  }
  return check;
}

FormCheck haikuSyllablesCheck(const std::vector<WrittenLine>& written) {
  constexpr std::array<int, 3> kCounts = {5, 7, 5};
  FormCheck check = makeCheck("syllables", "5-7-5 syllables");
  check.expected = std::string("5-7-5");
  std::vector<int> counts;
  int worst = 0;
  std::string firstOff;
  // Only the first three lines are judged; extra lines are left to the line-count check.
  for (size_t i = 0; i < written.size() && i < kCounts.size(); ++i) {
    const int count = written[i].line->syllables;
    counts.push_back(count);
    const int off = std::abs(count - kCounts[i]);
    if (off > 0 && firstOff.empty())
      firstOff = "Line " + std::to_string(i + 1) + " has " +
                 numbered(count, "syllable", "syllables") + "; it wants " +
                 std::to_string(kCounts[i]) + ".";
    worst = std::max(worst, off);
  }
  if (counts.empty()) {
    check.observed = std::string("none yet");
    return check;
  }
  check.observed = dashed(counts);
  // The mark follows the worst line: 5-8-5 differs by at most 1 and is Close, 5-9-5 differs by 2
  // and is NotYet.
  check.mark = worst == 0 ? CheckMark::Met : worst == 1 ? CheckMark::Close : CheckMark::NotYet;
  addNote(check, firstOff);
  if (check.mark != CheckMark::NotYet && counts.size() < kCounts.size())
    addNote(check, soFar(static_cast<int>(counts.size())));
  return check;
}

FormCheck unrhymedCheck(const std::vector<WrittenLine>& written, const PoemAnalysis& analysis) {
  FormCheck check = makeCheck("unrhymed", "Unrhymed");
  check.expected = std::string("no rhyme");
  std::vector<int> rhymed;
  for (const WrittenLine& line : written)
    if (line.line->rhymeLetter) rhymed.push_back(line.number);
  // Tested after the loop but before the division below, so an empty draft never divides by zero.
  if (written.empty()) {
    check.observed = std::string("no line yet");
    return check;
  }
  check.observed = std::to_string(rhymed.size()) + " of " +
                   numbered(static_cast<int>(written.size()), "line rhymes", "lines rhyme");
  const double share = static_cast<double>(rhymed.size()) / static_cast<double>(written.size());
  // Met needs no rhyme scheme in the analysis and at most a fifth of lines rhyming: 2 of 10 is
  // Met, 3 of 10 is Close, and any detected scheme makes it NotYet.
  check.mark = !analysis.rhymeScheme && share <= kChanceRhymeShare ? CheckMark::Met
               : !analysis.rhymeScheme                             ? CheckMark::Close
                                                                   : CheckMark::NotYet;
  if (!rhymed.empty()) addNote(check, "Rhymes at " + lineNames(rhymed) + ".");
  return check;
}

// The share of the longer line's words that the other keeps, in order.
double keptShare(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // A longest-common-subsequence table over words, divided by the longer line's length: "when i
  // was young" against "when i was old" keeps 3 of 4, 0.75, a varied return; extra words in either
  // line lower the share.
  if (a.empty() || b.empty()) return 0;
  std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j)
      common[i][j] = a[i - 1] == b[j - 1] ? common[i - 1][j - 1] + 1
                                          : std::max(common[i - 1][j], common[i][j - 1]);
  return static_cast<double>(common[a.size()][b.size()]) /
         static_cast<double>(std::max(a.size(), b.size()));
}

// The rule name carries the source line so that each refrain of a form gets its own rule.
FormCheck refrainCheck(const std::vector<WrittenLine>& written, const Refrain& refrain,
                       const std::string& name) {
  FormCheck check = makeCheck("refrain-" + std::to_string(refrain.sourceLine),
                              "Refrain " + name + " at lines " + commaList(refrain.repeatAt));
  check.expected = static_cast<int>(refrain.repeatAt.size());
  check.observed = 0;
  const int count = static_cast<int>(written.size());
  // A refrain cannot be judged before its source line exists.
  if (refrain.sourceLine > count) {
    addNote(check, "Write line " + std::to_string(refrain.sourceLine) +
                       " first — it becomes this refrain.");
    return check;
  }
  const std::vector<std::string> source =
      comparableWords(written[static_cast<size_t>(refrain.sourceLine - 1)].line->text);
  std::vector<int> reached, varied, missed;
  for (int at : refrain.repeatAt) {
    if (at > count) continue;
    reached.push_back(at);
    const std::vector<std::string> line =
        comparableWords(written[static_cast<size_t>(at - 1)].line->text);
    // An exact repeat needs a non-empty source; with an empty source line every return falls to
    // the share test, which yields 0 and counts it as missed.
    if (!source.empty() && line == source) continue;
    (keptShare(source, line) >= kVariedRefrainShare ? varied : missed).push_back(at);
  }
  // Missed returns are a subset of reached ones, so the count of exact and varied returns cannot
  // go negative.
  check.observed = static_cast<int>(reached.size() - missed.size());
  if (reached.empty()) {
    addNote(check, "It first returns at line " + std::to_string(refrain.repeatAt.front()) + ".");
    return check;
  }
  // Any missed return makes it NotYet; returns that only vary make it Close.
  if (!missed.empty()) {
    check.mark = CheckMark::NotYet;
    addNote(check, capitalised(lineNames(missed)) + " should repeat line " +
                       std::to_string(refrain.sourceLine) + ".");
  } else if (!varied.empty()) {
    check.mark = CheckMark::Close;
    addNote(check,
            capitalised(lineNames(varied)) + (varied.size() == 1 ? " varies" : " vary") + " it.");
  } else {
    check.mark = CheckMark::Met;
  }
  if (check.mark != CheckMark::NotYet && reached.size() < refrain.repeatAt.size())
    addNote(check, "It has returned at " + lineNames(reached) + " so far.");
  return check;
}

// The six end words of a sestina's first stanza; empty until all six are written.
std::vector<std::string> sestinaWords(const std::vector<WrittenLine>& written) {
  std::vector<std::string> ends;
  // Empty keys mark lines without an end word, so a first stanza with any such line yields no
  // pattern yet.
  for (size_t i = 0; i < 6 && i < written.size(); ++i) ends.push_back(endKey(*written[i].line));
  if (ends.size() < 6 || std::count(ends.begin(), ends.end(), std::string()) > 0) return {};
  return ends;
}

FormCheck rotationCheck(const std::vector<WrittenLine>& written, const WordReader& words) {
  FormCheck check = makeCheck("end-word-rotation", "End words turn 6-1-5-2-4-3");
  // Thirty end words are checked: six in each of the five stanzas after the first.
  check.expected = 30;
  check.observed = 0;
  const std::vector<std::string> ends = sestinaWords(written);
  if (ends.empty()) {
    addNote(check, "The first stanza's six end words set the pattern.");
    return check;
  }
  if (written.size() <= 6) {
    addNote(check, "The turn starts at line 7.");
    return check;
  }
  // order[k] is the first-stanza word (1-based) that position k of the current stanza should end
  // on. Each turn takes the previous order at kSestinaTurn, so stanza 2 is 6,1,5,2,4,3 and stanza
  // 3 becomes 3,6,4,1,5,2.
  std::array<int, 6> order = {1, 2, 3, 4, 5, 6};
  int inPlace = 0;
  std::optional<std::string> miss, near;
  for (size_t stanza = 1; stanza < 6; ++stanza) {
    std::array<int, 6> next{};
    for (size_t k = 0; k < 6; ++k) next[k] = order[static_cast<size_t>(kSestinaTurn[k] - 1)];
    order = next;
    for (size_t k = 0; k < 6; ++k) {
      const size_t at = stanza * 6 + k;
      // Stanzas run at most to index 35, so the envoi lines are never judged here; lines beyond
      // the draft end the stanza's loop.
      if (at >= written.size()) break;
      const std::string& asked = ends[static_cast<size_t>(order[k] - 1)];
      const std::string given = endKey(*written[at].line);
      const WordAnswer answer = wordAnswerOf(asked, given, words);
      const std::string where = "Line " + std::to_string(at + 1);
      // Only the first wrong end word and the first near one are kept for the note; a near word
      // still counts as in place.
      if (answer == WordAnswer::Other) {
        if (!miss) miss = where + " should end on " + inQuotes(asked) + ".";
        continue;
      }
      ++inPlace;
      if (answer == WordAnswer::Near && !near)
        near = where + " ends on " + inQuotes(given) + " for " + inQuotes(asked) + ".";
    }
  }
  check.observed = inPlace;
  check.mark = miss ? CheckMark::NotYet : near ? CheckMark::Close : CheckMark::Met;
  addNote(check, miss ? *miss : near ? *near : "");
  // A sestina's stanzas end at 36 lines; below that a passing result is a partial one.
  if (check.mark != CheckMark::NotYet && written.size() < 36)
    addNote(check, soFar(static_cast<int>(written.size())));
  return check;
}

FormCheck envoiCheck(const std::vector<WrittenLine>& written, const WordReader& words) {
  FormCheck check = makeCheck("envoi", "Envoi holds all six end words");
  check.expected = 6;
  check.observed = 0;
  const std::vector<std::string> ends = sestinaWords(written);
  if (ends.empty() || written.size() < 37) {
    addNote(check, "The envoi, lines 37 to 39, gathers all six end words.");
    return check;
  }
  std::vector<std::string> envoi;
  for (size_t at = 36; at < written.size() && at < 39; ++at)
    for (std::string& word : comparableWords(written[at].line->text)) envoi.push_back(word);
  int found = 0;
  bool near = false;
  std::vector<std::string> missing;
  // For each end word, a Same match anywhere in the envoi beats a Near one, and the search stops
  // at the first Same.
  for (const std::string& end : ends) {
    WordAnswer best = WordAnswer::Other;
    for (const std::string& word : envoi) {
      const WordAnswer answer = wordAnswerOf(end, word, words);
      if (answer == WordAnswer::Same || (answer == WordAnswer::Near && best == WordAnswer::Other))
        best = answer;
      if (best == WordAnswer::Same) break;
    }
    if (best == WordAnswer::Other) {
      missing.push_back(inQuotes(end));
      continue;
    }
    ++found;
    near = near || best == WordAnswer::Near;
  }
  check.observed = found;
  check.mark = !missing.empty() ? CheckMark::NotYet : near ? CheckMark::Close : CheckMark::Met;
  if (!missing.empty()) {
    std::string list;
    for (const std::string& word : missing) list += (list.empty() ? "" : ", ") + word;
    addNote(check, "Missing: " + list + ".");
  } else if (near) {
    addNote(check, "Some end words come back changed.");
  }
  return check;
}

// An empty tail never matches, so a missing radif cannot count as closing a line.
bool endsWith(const std::vector<std::string>& line, const std::vector<std::string>& tail) {
  return !tail.empty() && line.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), line.end() - static_cast<long>(tail.size()));
}

std::string joinedWords(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

FormCheck coupletsCheck(const std::vector<WrittenLine>& written) {
  FormCheck check = makeCheck("couplets", "At least 5 couplets");
  const int count = static_cast<int>(written.size());
  // Observed counts only whole couplets; a trailing odd line is not counted.
  check.observed = count / 2;
  check.expected = std::string("5 or more");
  // Ten or more lines is Met when even and Close when the last couplet is still half written;
  // fewer than ten is NotYet.
  check.mark =
      count >= 10 ? (count % 2 == 0 ? CheckMark::Met : CheckMark::Close) : CheckMark::NotYet;
  if (count % 2 == 1) addNote(check, "The last couplet has one line so far.");
  return check;
}

// The lines that carry the radif: both of the opening couplet's, then each couplet's second.
std::vector<size_t> radifLines(const std::vector<WrittenLine>& written) {
  std::vector<size_t> lines;
  for (size_t at = 0; at < written.size(); ++at)
    if (at == 0 || at % 2 == 1) lines.push_back(at);
  return lines;
}

// Checks each couplet's second line (indices 1, 3, 5 …) against the radif found from the opening
// couplet.
FormCheck radifCheck(const std::vector<WrittenLine>& written,
                     const std::vector<std::string>& radif) {
  FormCheck check = makeCheck("radif", "Radif closes every couplet");
  if (written.size() < 2) {
    check.observed = 0;
    addNote(check, "Write the opening couplet first.");
    return check;
  }
  if (radif.empty()) {
    check.observed = 0;
    check.expected = static_cast<int>(written.size() / 2);
    addNote(check,
            "Both lines of the opening couplet should end on the same phrase — it becomes the "
            "radif.");
    return check;
  }
  addNote(check, "Radif: " + inQuotes(joinedWords(radif)) + ".");
  int closing = 0, couplets = 0;
  std::vector<int> partial, missed;
  for (size_t at = 1; at < written.size(); at += 2) {
    ++couplets;
    const std::vector<std::string> line = radifWords(written[at].line->text);
    // A line that keeps only the radif's last word is a partial match and makes the check Close;
    // any line keeping neither makes it NotYet.
    if (endsWith(line, radif)) {
      ++closing;
    } else if (!line.empty() && line.back() == radif.back()) {
      partial.push_back(written[at].number);
    } else {
      missed.push_back(written[at].number);
    }
  }
  check.observed = closing;
  check.expected = couplets;
  if (!missed.empty()) {
    check.mark = CheckMark::NotYet;
    addNote(check, capitalised(lineNames(missed)) + (missed.size() == 1 ? " doesn't" : " don't") +
                       " end on it.");
  } else if (!partial.empty()) {
    check.mark = CheckMark::Close;
    addNote(check, capitalised(lineNames(partial)) + (partial.size() == 1 ? " keeps" : " keep") +
                       " only its last word.");
  } else {
    check.mark = CheckMark::Met;
  }
  return check;
}

FormCheck qafiaCheck(const std::vector<WrittenLine>& written, const std::vector<std::string>& radif,
                     const WordReader& words) {
  FormCheck check = makeCheck("qafia", "Qafia rhymes before the radif");
  // The qafia: the word just before the radif, or the line's last word in a ghazal without one.
  std::vector<int> numbers;
  std::vector<std::string> qafia;
  for (size_t at : radifLines(written)) {
    const std::vector<std::string> line = radifWords(written[at].line->text);
    // Skips lines that don't end on the radif or hold nothing but the radif, so a word before it
    // always exists; without a radif only empty lines are skipped and the qafia is the last word.
    if (radif.empty() ? line.empty() : !endsWith(line, radif) || line.size() == radif.size())
      continue;
    numbers.push_back(written[at].number);
    qafia.push_back(line[line.size() - radif.size() - 1]);
  }
  if (qafia.size() < 2 || numbers[0] != 1 || numbers[1] != 2) {
    check.observed = 0;
    addNote(check, "The opening couplet sets the qafia rhyme.");
    return check;
  }
  // readings owns each word reading so the raw pointers in members stay valid while rhymeGroupHold
  // uses them; the vector growing moves only the shared pointers, not the readings.
  std::vector<std::shared_ptr<const WordReading>> readings;
  std::vector<const WordReading*> members;
  for (const std::string& word : qafia) {
    readings.push_back(words.read(word));
    members.push_back(readings.back().get());
  }
  const RhymeGroupHold hold = rhymeGroupHold(members);
  check.expected = static_cast<int>(qafia.size());
  check.observed = static_cast<int>(qafia.size());
  if (radif.empty()) addNote(check, "Without a radif, the line ends carry the rhyme.");
  const std::string apart =
      inQuotes(qafia[hold.apart]) + " in line " + std::to_string(numbers[hold.apart]);
  if (hold.link == RhymeLink::None) {
    check.mark = CheckMark::NotYet;
    // On a failed rhyme, observed drops to how many qafia words hold together, from hold.joined.
    check.observed = static_cast<int>(hold.joined);
    addNote(check, capitalised(apart) + " doesn't rhyme with " + inQuotes(qafia[0]) + ".");
  } else if (hold.link == RhymeLink::Repeat) {
    check.mark = CheckMark::Close;
    addNote(check, capitalised(apart) + " repeats a qafia instead of rhyming.");
  } else {
    check.mark = CheckMark::Met;
    if (hold.link == RhymeLink::Slant) addNote(check, capitalised(apart) + " is a slant rhyme.");
  }
  return check;
}

}  // namespace

std::vector<FormCheck> formChecks(std::string_view formSlug, const PoemAnalysis& analysis,
                                  const WordReader& words) {
  // Every check below works on this list of written lines rather than on the raw analysis lines.
  const std::vector<WrittenLine> written = writtenLinesOf(analysis);
  if (formSlug == "sonnet-shakespearean") {
    return {
        lineCountCheck(written, 14),
        rhymeSchemeCheck(written, {"ABAB CDCD EFEF GG"}, "Rhyme scheme ABAB CDCD EFEF GG", words),
        pentameterCheck(written, analysis)};
  }
  if (formSlug == "sonnet-petrarchan") {
    // The octave is fixed; the sestets are those the form's poets used, the two classic ones
    // first.
    return {lineCountCheck(written, 14),
            rhymeSchemeCheck(written,
                             {"ABBAABBA CDECDE", "ABBAABBA CDCDCD", "ABBAABBA CDEDCE",
                              "ABBAABBA CDDECE", "ABBAABBA CDDCEE"},
                             "Rhyme scheme ABBAABBA CDECDE or CDCDCD", words),
            pentameterCheck(written, analysis)};
  }
  if (formSlug == "villanelle") {
    std::vector<FormCheck> checks = {
        lineCountCheck(written, 19),
        stanzaShapeCheck(written, {3, 3, 3, 3, 3, 4}, "Five tercets and a quatrain"),
        rhymeSchemeCheck(written, {"ABA ABA ABA ABA ABA ABAA"}, "Rhyme scheme ABA … ABAA", words)};
    // The villanelle's refrains come from its scaffold and are named A1, A2 … in the scaffold's
    // order.
    const std::vector<Refrain>& refrains = scaffoldOf(formSlug)->refrains;
    for (size_t i = 0; i < refrains.size(); ++i)
      checks.push_back(refrainCheck(written, refrains[i], "A" + std::to_string(i + 1)));
    checks.push_back(pentameterCheck(written, analysis));
    return checks;
  }
  if (formSlug == "sestina") {
    return {lineCountCheck(written, 39),
            stanzaShapeCheck(written, {6, 6, 6, 6, 6, 6, 3}, "Six sestets and an envoi"),
            rotationCheck(written, words), envoiCheck(written, words)};
  }
  if (formSlug == "ghazal") {
    // The radif is taken from the opening couplet's two lines; with fewer than two lines written
    // it stays empty, and both ghazal checks then report that the opening couplet comes first.
    const std::vector<std::string> radif =
        written.size() < 2
            ? std::vector<std::string>()
            : radifOf(radifWords(written[0].line->text), radifWords(written[1].line->text));
    return {coupletsCheck(written), radifCheck(written, radif), qafiaCheck(written, radif, words)};
  }
  if (formSlug == "haiku") return {lineCountCheck(written, 3), haikuSyllablesCheck(written)};
  if (formSlug == "limerick") {
    return {lineCountCheck(written, 5),
            rhymeSchemeCheck(written, {"AABBA"}, "Rhyme scheme AABBA", words),
            limerickBeatCheck(written, {1, 2, 5}, 3, 7, 10, "long-lines",
                              "Lines 1, 2 and 5: three beats", words),
            limerickBeatCheck(written, {3, 4}, 2, 5, 7, "short-lines", "Lines 3 and 4: two beats",
                              words)};
  }
  if (formSlug == "blank-verse")
    return {unrhymedCheck(written, analysis), pentameterCheck(written, analysis)};
  // An unknown slug gives an empty checklist, which analysisResult sends as an empty list.
  return {};
}

nlohmann::json checkJson(const FormCheck& check) {
  nlohmann::json json = {{"rule", check.rule}, {"label", check.label}};
  // The three marks map to true, the string "approx" and false.
  json["passed"] = check.mark == CheckMark::Met     ? nlohmann::json(true)
                   : check.mark == CheckMark::Close ? nlohmann::json("approx")
                                                    : nlohmann::json(false);
  const auto value = [](const CheckValue& v) {
    // The variant holds either a number or a string, as the checks assign them, and becomes the
    // matching JSON value.
    return std::visit([](const auto& x) { return nlohmann::json(x); }, v);
  };
  // Observed, expected and note appear in the JSON only when the check set them.
  if (check.observed) json["observed"] = value(*check.observed);
  if (check.expected) json["expected"] = value(*check.expected);
  if (check.note) json["note"] = *check.note;
  return json;
}

}  // namespace kovani::server::poetry
