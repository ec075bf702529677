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

nlohmann::json wordJson(const WordAnalysis& word) {
  const std::string stress = contractStress(word.stress);
  return {{"word", word.word},
          {"syllables", static_cast<int>(stress.size())},
          {"stress", stress},
          {"unknown", word.unknown},
          {"overridden", word.overridden}};
}

nlohmann::json lineJson(const LineAnalysis& line) {
  nlohmann::json words = nlohmann::json::array();
  int syllables = 0;
  for (const WordAnalysis& word : line.words) {
    words.push_back(wordJson(word));
    syllables += words.back()["syllables"].get<int>();
  }
  return {{"index", line.index},
          {"text", line.text},
          {"syllables", syllables},
          {"words", std::move(words)},
          {"pattern", contractStress(line.pattern)},
          {"meterHint", optionalJson(line.meterHint)},
          {"rhymeLetter", optionalJson(line.rhymeLetter)},
          {"endWord", optionalJson(line.endWord)}};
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
  nlohmann::json lines = nlohmann::json::array();
  for (const LineAnalysis& line : analysis.lines) lines.push_back(lineJson(line));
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
