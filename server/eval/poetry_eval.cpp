// Measures the poem reader against the hand-annotated poems of server/eval/poems and prints
// one line per figure:
//   figure syllable_line_exact <share of lines whose count is one the annotation accepts>
//   figure rhyme_scheme_exact <share of poems whose rhyme scheme is the annotated one>
//   figure meter_named <share of poems whose meter is named as annotated>
//
// Usage: kovani-poetry-eval [--verbose] <poems directory>
//        kovani-poetry-eval --show <poem file>   (the reading of one poem, line by line)
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "poetry/poem_reader.h"

namespace {

using namespace kovani::server::poetry;

// One annotated poem: a header of "key: value" lines, a line "---", then one line per line
// of the poem: the accepted syllable counts ("10" or "10/11"), a space and the line's text.
// A blank line is a stanza break.
struct AnnotatedPoem {
  std::string file;
  std::string title;
  std::set<std::string> meters;  // "none" for free verse
  std::string rhyme;             // "none" for unrhymed verse
  std::vector<std::string> lines;
  std::vector<std::set<int>> counts;  // empty for a blank line
};

std::string trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

bool parsePoem(const std::filesystem::path& path, AnnotatedPoem& poem, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read";
    return false;
  }
  poem.file = path.filename().string();
  std::string line;
  bool body = false;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!body) {
      if (line == "---") {
        body = true;
        continue;
      }
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string key = trimmed(line.substr(0, colon));
      const std::string value = trimmed(line.substr(colon + 1));
      if (key == "title") poem.title = value;
      if (key == "rhyme") poem.rhyme = value;
      if (key == "meter") {
        std::stringstream alternatives(value);
        std::string name;
        while (std::getline(alternatives, name, '|')) poem.meters.insert(trimmed(name));
      }
      continue;
    }
    if (trimmed(line).empty()) {
      poem.lines.push_back("");
      poem.counts.emplace_back();
      continue;
    }
    const size_t space = line.find(' ');
    std::set<int> counts;
    std::stringstream numbers(line.substr(0, space));
    std::string count;
    while (std::getline(numbers, count, '/')) {
      try {
        counts.insert(std::stoi(count));
      } catch (const std::exception&) {
        error = "line " + std::to_string(number) + ": no syllable count";
        return false;
      }
    }
    if (space == std::string::npos || counts.empty()) {
      error = "line " + std::to_string(number) + ": no text";
      return false;
    }
    poem.lines.push_back(line.substr(space + 1));
    poem.counts.push_back(std::move(counts));
  }
  if (poem.meters.empty() || poem.rhyme.empty() || poem.lines.empty()) {
    error = "needs a meter, a rhyme and lines";
    return false;
  }
  return true;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

void show(const PoemAnalysis& analysis) {
  for (const LineAnalysis& line : analysis.lines) {
    if (line.words.empty()) {
      std::cout << "\n";
      continue;
    }
    std::cout << std::setw(3) << line.syllables << " " << std::setw(3)
              << line.rhymeLetter.value_or("-") << " " << std::left << std::setw(22)
              << line.meterHint.value_or("-") << std::right << " " << line.text << "\n      ";
    for (const WordAnalysis& word : line.words)
      std::cout << " " << word.word << ":" << word.stress << (word.unknown ? "?" : "")
                << (word.overridden ? "!" : "");
    std::cout << "\n";
  }
  std::cout << "meter: " << analysis.meterSummary.value_or("none")
            << "\nrhyme: " << analysis.rhymeScheme.value_or("none") << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const WordReader words;
  const PoemReader reader(words);

  if (args.size() == 2 && args[0] == "--show") {
    AnnotatedPoem poem;
    std::string error;
    std::ifstream in(args[1]);
    std::stringstream whole;
    whole << in.rdbuf();
    std::string text = whole.str();
    if (parsePoem(args[1], poem, error)) text = joined(poem.lines);
    show(reader.read(text));
    return 0;
  }
  const bool verbose = !args.empty() && args[0] == "--verbose";
  if (verbose) args.erase(args.begin());
  if (args.size() != 1) {
    std::cerr << "usage: kovani-poetry-eval [--verbose] <poems directory>\n"
                 "       kovani-poetry-eval --show <poem file>\n";
    return 2;
  }

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(args[0]))
    if (entry.path().extension() == ".poem") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::cerr << "kovani-poetry-eval: no .poem files in " << args[0] << "\n";
    return 1;
  }

  size_t lines = 0, linesExact = 0, schemesExact = 0, metersNamed = 0;
  double seconds = 0;
  for (const auto& file : files) {
    AnnotatedPoem poem;
    std::string error;
    if (!parsePoem(file, poem, error)) {
      std::cerr << "kovani-poetry-eval: " << file.filename().string() << ": " << error << "\n";
      return 1;
    }
    const std::string text = joined(poem.lines);
    const auto start = std::chrono::steady_clock::now();
    const PoemAnalysis analysis = reader.read(text);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (size_t i = 0; i < poem.lines.size(); ++i) {
      if (poem.counts[i].empty()) continue;
      ++lines;
      const int counted = analysis.lines[i].syllables;
      if (poem.counts[i].count(counted)) {
        ++linesExact;
      } else if (verbose) {
        std::cout << poem.file << ":" << i + 1 << ": syllables " << counted << ", annotated";
        for (int c : poem.counts[i]) std::cout << " " << c;
        std::cout << ": " << poem.lines[i] << "\n        ";
        for (const WordAnalysis& word : analysis.lines[i].words)
          std::cout << " " << word.word << ":" << word.stress << (word.unknown ? "?" : "");
        std::cout << "\n";
      }
    }
    const std::string scheme = analysis.rhymeScheme.value_or("none");
    if (scheme == poem.rhyme)
      ++schemesExact;
    else if (verbose)
      std::cout << poem.file << ": rhyme " << scheme << ", annotated " << poem.rhyme << "\n";
    const std::string meter = analysis.meterSummary.value_or("none");
    if (poem.meters.count(meter))
      ++metersNamed;
    else if (verbose)
      std::cout << poem.file << ": meter " << meter << ", annotated " << *poem.meters.begin()
                << "\n";
  }

  const auto share = [](size_t part, size_t whole) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(3)
         << (whole ? static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text.str();
  };
  std::cout << files.size() << " poems, " << lines << " lines, "
            << static_cast<long>(static_cast<double>(lines) / std::max(seconds, 1e-9))
            << " lines read per second\n";
  std::cout << "figure syllable_line_exact " << share(linesExact, lines) << "\n";
  std::cout << "figure rhyme_scheme_exact " << share(schemesExact, files.size()) << "\n";
  std::cout << "figure meter_named " << share(metersNamed, files.size()) << "\n";
  return 0;
}
