#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "poetry/poem_reader.h"

namespace kovani::server::poetry {

// The `analyze` tool's result: the reading of a poem as the desk receives it.

// The word reader and poem reader every request shares: built on first use, then only read
// (both keep their own locked caches), so any thread may use them.
const WordReader& sharedWordReader();
const PoemReader& sharedPoemReader();

// The analysis cap: a poem's text is read only up to this size.
inline constexpr size_t kAnalysisMaxCharacters = 10000;  // UTF-16 code units
inline constexpr size_t kAnalysisMaxLines = 200;

// True when `text`, with CR LF counted as one LF, is longer than kAnalysisMaxCharacters or has
// more than kAnalysisMaxLines lines (LF-separated; "a\n" is two lines, the second empty).
bool overAnalysisCap(std::string_view text);

// The reading as JSON: {lines:[{index, text, syllables, words:[{word, syllables, stress,
// unknown, overridden}], pattern, meterHint, rhymeLetter, endWord}], meterSummary,
// rhymeScheme}; absent values are null. A word's stress always has one digit per syllable.
nlohmann::json analysisJson(const PoemAnalysis& analysis);

// The writer's corrections as JSON: {word: {syllables, stress?}}.
nlohmann::json overridesJson(const SyllableCorrections& corrections);

// The whole result of an `analyze` run of `text` (the draft's plain text; the caller has
// checked overAnalysisCap): {analysis, formSlug, checks, overrides}. `checks` is null without
// a form, the form's checklist for one of the form slugs, and an empty list for a slug this
// service no longer knows (the form stays the writer's choice; it just has no rules here).
nlohmann::json analysisResult(std::string_view text, const SyllableCorrections& corrections,
                              const std::optional<std::string>& formSlug);

}  // namespace kovani::server::poetry
