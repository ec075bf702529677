#include "poetry/analysis_result.h"

#include "poetry/form_checks.h"
#include "poetry/forms.h"
#include "text/document_text.h"

namespace kovani::server::poetry {

namespace {

nlohmann::json optionalJson(const std::optional<std::string>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// A word's stress as the contract has it: one digit 0, 1 or 2 per syllable. The reader keeps
// to that; a stray character reads as unstressed rather than break the answer.
std::string contractStress(const std::string& stress) {
  std::string digits = stress;
  for (char& c : digits)
    if (c != '0' && c != '1' && c != '2') c = '0';
  return digits;
}

// An analysis holds a record per word of up to 200 lines and is made on every pause in the
// writer's typing, so its records are built member by member: a braced list of pairs would
// first copy every member through temporary arrays.
using Fields = nlohmann::json::object_t;

nlohmann::json wordJson(const WordAnalysis& word, std::string stress) {
  nlohmann::json record(nlohmann::json::value_t::object);
  auto& fields = record.get_ref<Fields&>();
  fields.emplace("word", word.word);
  fields.emplace("syllables", static_cast<int>(stress.size()));
  fields.emplace("stress", std::move(stress));
  fields.emplace("unknown", word.unknown);
  fields.emplace("overridden", word.overridden);
  return record;
}

nlohmann::json lineJson(const LineAnalysis& line) {
  nlohmann::json words(nlohmann::json::value_t::array);
  auto& list = words.get_ref<nlohmann::json::array_t&>();
  list.reserve(line.words.size());
  int syllables = 0;
  for (const WordAnalysis& word : line.words) {
    std::string stress = contractStress(word.stress);
    syllables += static_cast<int>(stress.size());
    list.push_back(wordJson(word, std::move(stress)));
  }
  nlohmann::json record(nlohmann::json::value_t::object);
  auto& fields = record.get_ref<Fields&>();
  fields.emplace("index", line.index);
  fields.emplace("text", line.text);
  fields.emplace("syllables", syllables);
  fields.emplace("words", std::move(words));
  fields.emplace("pattern", contractStress(line.pattern));
  fields.emplace("meterHint", optionalJson(line.meterHint));
  fields.emplace("rhymeLetter", optionalJson(line.rhymeLetter));
  fields.emplace("endWord", optionalJson(line.endWord));
  return record;
}

}  // namespace

const WordReader& sharedWordReader() {
  static const WordReader words;
  return words;
}

const PoemReader& sharedPoemReader() {
  static const PoemReader poems(sharedWordReader());
  return poems;
}

bool overAnalysisCap(std::string_view text) {
  size_t lines = 1, crlf = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ++lines;
    if (i > 0 && text[i - 1] == '\r') ++crlf;
  }
  if (lines > kAnalysisMaxLines) return true;
  // Each CR LF counts once; UTF-16 length counts every other character as the desk does.
  return utf16Length(std::string(text)) - crlf > kAnalysisMaxCharacters;
}

nlohmann::json analysisJson(const PoemAnalysis& analysis) {
  nlohmann::json lines(nlohmann::json::value_t::array);
  auto& list = lines.get_ref<nlohmann::json::array_t&>();
  list.reserve(analysis.lines.size());
  for (const LineAnalysis& line : analysis.lines) list.push_back(lineJson(line));
  return {{"lines", std::move(lines)},
          {"meterSummary", optionalJson(analysis.meterSummary)},
          {"rhymeScheme", optionalJson(analysis.rhymeScheme)}};
}

nlohmann::json overridesJson(const SyllableCorrections& corrections) {
  nlohmann::json overrides = nlohmann::json::object();
  for (const auto& [word, correction] : corrections) {
    nlohmann::json entry = {{"syllables", correction.syllables}};
    if (correction.stress) entry["stress"] = *correction.stress;
    overrides[word] = std::move(entry);
  }
  return overrides;
}

nlohmann::json analysisResult(std::string_view text, const SyllableCorrections& corrections,
                              const std::optional<std::string>& formSlug) {
  const PoemAnalysis analysis = sharedPoemReader().read(text, corrections);
  nlohmann::json checks = nullptr;
  if (formSlug) {
    checks = nlohmann::json::array();
    for (const FormCheck& check : formChecks(*formSlug, analysis, sharedWordReader()))
      checks.push_back(checkJson(check));
  }
  return {{"analysis", analysisJson(analysis)},
          {"formSlug", optionalJson(formSlug)},
          {"checks", std::move(checks)},
          {"overrides", overridesJson(corrections)}};
}

}  // namespace kovani::server::poetry
