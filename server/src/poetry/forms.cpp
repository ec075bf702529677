/*
 * Builds the frame for each fixed verse form: name, blurb, one hint per line, refrains and the
 * sestina rotation flag. The list is built once on first use. It serves lookup by slug and a JSON
 * record that a GET route sends back unchanged. The push order in makeScaffolds is the order both
 * the lookup and the record list the forms.
 */
#include "poetry/forms.h"

#include <algorithm>
#include <array>

#include "desk/desk_routes.h"

namespace kovani::server::poetry {

namespace {

// The sestina's end words, stanza by stanza: each stanza takes the previous one's words in the
// order 6 1 5 2 4 3 (form_checks.h judges a draft by the same order).
std::vector<std::string> sestinaTemplate() {
  // Position k of the next stanza takes the end word at position kTurn[k] of this one. From 1 2 3
  // 4 5 6 the second stanza is 6 1 5 2 4 3, and the third is 3 6 4 1 2 5.
  constexpr std::array<int, 6> kTurn = {6, 1, 5, 2, 4, 3};
  std::vector<std::string> hints;
  std::array<int, 6> order = {1, 2, 3, 4, 5, 6};
  for (int stanza = 1; stanza <= 6; ++stanza) {
    for (int k = 0; k < 6; ++k) {
      std::string hint = "Stanza " + std::to_string(stanza) + " — ends on end word " +
                         std::to_string(order[static_cast<size_t>(k)]);
      // Only the very first hint carries this note.
      if (stanza == 1 && k == 0) hint += " (this stanza sets the six end words)";
      hints.push_back(std::move(hint));
    }
    // The new order goes into a separate array, because writing into `order` in place would read
    // positions already overwritten.
    std::array<int, 6> next{};
    for (size_t k = 0; k < 6; ++k) next[k] = order[static_cast<size_t>(kTurn[k] - 1)];
    order = next;
  }
  // Six stanzas of six hints make 36; these three envoi hints bring the sestina to 39.
  hints.push_back("Envoi — end word 2 within the line, end word 5 at its end");
  hints.push_back("Envoi — end word 4 within the line, end word 3 at its end");
  hints.push_back("Envoi — end word 6 within the line, end word 1 at its end");
  return hints;
}

// Pushed in the same order as kFormSlugs. The line hints run 14, 14, 19, 39, 10, 3, 5 and 10 per
// form, and the refrain line numbers below count within those hints.
std::vector<FormScaffold> makeScaffolds() {
  std::vector<FormScaffold> scaffolds;
  scaffolds.push_back(
      {"sonnet-shakespearean",
       "Shakespearean sonnet",
       "Fourteen lines of iambic pentameter: three quatrains that build an argument, rhymed "
       "ABAB CDCD EFEF, and a closing couplet, GG, that sums it up or turns it.",
       {"A — quatrain 1 opens the argument; iambic pentameter", "B — quatrain 1",
        "A — rhymes with line 1", "B — rhymes with line 2", "C — quatrain 2 develops it",
        "D — quatrain 2", "C — rhymes with line 5", "D — rhymes with line 6",
        "E — quatrain 3; the turn often comes here", "F — quatrain 3", "E — rhymes with line 9",
        "F — rhymes with line 10", "G — the closing couplet",
        "G — rhymes with line 13; the couplet's answer"},
       {},
       std::nullopt});
  scaffolds.push_back(
      {"sonnet-petrarchan",
       "Petrarchan sonnet",
       "Fourteen lines of iambic pentameter: an octave rhymed ABBAABBA that sets out a problem, "
       "then a turn (the volta) into a sestet, CDECDE or CDCDCD, that answers it.",
       {"A — the octave sets out the problem; iambic pentameter", "B — octave",
        "B — rhymes with line 2", "A — rhymes with line 1", "A — rhymes with line 1",
        "B — rhymes with line 2", "B — rhymes with line 2",
        "A — rhymes with line 1; the octave closes", "C — the sestet: the volta turns the argument",
        "D — sestet", "E — sestet (or C again, for CDCDCD)", "C — rhymes with line 9",
        "D — rhymes with line 10", "E — rhymes with line 11 (or D, for CDCDCD)"},
       {},
       std::nullopt});
  scaffolds.push_back(
      {"villanelle",
       "Villanelle",
       "Nineteen lines on two rhymes: five tercets and a closing quatrain. Lines 1 and 3 are "
       "refrains that return in turn and meet at last as the closing couplet.",
       {"A1 — refrain; it returns at lines 6, 12 and 18", "b — tercet 1",
        "A2 — refrain; it returns at lines 9, 15 and 19", "a — tercet 2, rhymes with line 1",
        "b — rhymes with line 2", "A1 — refrain: line 1 again", "a — tercet 3, rhymes with line 1",
        "b — rhymes with line 2", "A2 — refrain: line 3 again", "a — tercet 4, rhymes with line 1",
        "b — rhymes with line 2", "A1 — refrain: line 1 again", "a — tercet 5, rhymes with line 1",
        "b — rhymes with line 2", "A2 — refrain: line 3 again",
        "a — the closing quatrain, rhymes with line 1", "b — rhymes with line 2",
        "A1 — refrain: line 1 again", "A2 — refrain: line 3 closes the poem"},
       {{1, {6, 12, 18}}, {3, {9, 15, 19}}},
       std::nullopt});
  scaffolds.push_back(
      {"sestina",
       "Sestina",
       "Thirty-nine lines, usually unrhymed: six stanzas of six lines that end on the same six "
       "words in a turning order, then a three-line envoi that holds all six.",
       sestinaTemplate(),
       {},
       "sestina"});
  // Five couplets, the fewest a ghazal has; a writer may go on past the template.
  scaffolds.push_back(
      {"ghazal",
       "Ghazal",
       "Five or more couplets, each complete in itself. Both lines of the first couplet end on "
       "the same phrase, the radif, and every later couplet's second line returns to it, just "
       "after a rhyming word, the qafia.",
       {"Couplet 1 (the matla) — a rhyming word (qafia), then the radif",
        "Couplet 1 — the same rhyme, then the same radif", "Couplet 2 — a new thought; free ending",
        "Couplet 2 — the qafia rhyme, then the radif", "Couplet 3 — a new thought; free ending",
        "Couplet 3 — the qafia rhyme, then the radif", "Couplet 4 — a new thought; free ending",
        "Couplet 4 — the qafia rhyme, then the radif",
        "Couplet 5 (the maqta) — the closing couplet, often naming the poet",
        "Couplet 5 — the qafia rhyme, then the radif"},
       {{1, {2, 4, 6, 8, 10}}},
       std::nullopt});
  scaffolds.push_back(
      {"haiku",
       "Haiku",
       "Three lines of five, seven and five syllables: one clear image, often of a season, with "
       "a cut between its two parts.",
       {"5 syllables — an image, seen now", "7 syllables — it widens or turns",
        "5 syllables — the cut lands"},
       {},
       std::nullopt});
  scaffolds.push_back(
      {"limerick",
       "Limerick",
       "Five lines of bouncing anapests rhymed AABBA: three-beat lines 1, 2 and 5 around two "
       "short two-beat lines, with the twist in the last.",
       {"A — three beats, da-da-DUM (about 8 syllables)", "A — three beats, rhymes with line 1",
        "B — two beats (about 5 syllables)", "B — two beats, rhymes with line 3",
        "A — three beats, rhymes with line 1: the punch line"},
       {},
       std::nullopt});
  // Blank verse has no set length: ten lines, a verse paragraph, give the frame without
  // asking the writer to stop there.
  scaffolds.push_back(
      {"blank-verse",
       "Blank verse",
       "Unrhymed iambic pentameter, as long as the poem needs: the line of Shakespeare's plays "
       "and Milton's epic, close to the rhythm of speech.",
       {"Unrhymed iambic pentameter: da-DUM five times",
        "Unrhymed pentameter — let the sentence run on past the line end",
        "Unrhymed pentameter — a pause mid-line (a caesura) varies the pace",
        "Unrhymed pentameter — a trochee at the line's start gives it a push",
        "Unrhymed pentameter — an unstressed eleventh syllable softens the end",
        "Unrhymed pentameter", "Unrhymed pentameter", "Unrhymed pentameter", "Unrhymed pentameter",
        "Unrhymed pentameter — a verse paragraph can close here or run on"},
       {},
       std::nullopt});
  return scaffolds;
}

// A form without refrains sends null rather than an empty array, and a form without rotation also
// sends null.
nlohmann::json scaffoldJson(const FormScaffold& scaffold) {
  nlohmann::json refrains = nullptr;
  if (!scaffold.refrains.empty()) {
    refrains = nlohmann::json::array();
    for (const Refrain& refrain : scaffold.refrains)
      refrains.push_back({{"sourceLine", refrain.sourceLine}, {"repeatAt", refrain.repeatAt}});
  }
  return {{"slug", scaffold.slug},
          {"name", scaffold.name},
          {"blurb", scaffold.blurb},
          {"lineTemplate", scaffold.lineTemplate},
          {"refrains", refrains},
          {"rotation", scaffold.rotation ? nlohmann::json(*scaffold.rotation) : nullptr}};
}

// The caller's sign-in is checked before anything is sent. The record is built on the first
// request and reused, since the scaffolds never change while the server runs.
Reply getScaffolds(ServiceContext& context, const RouteRequest& request) {
  context.authenticatedUser(request.http);
  static const nlohmann::json record = scaffoldsRecord();
  return Reply{200, record};
}

}  // namespace

bool isFormSlug(std::string_view slug) {
  // A plain linear search over the eight slugs.
  return std::find(std::begin(kFormSlugs), std::end(kFormSlugs), slug) != std::end(kFormSlugs);
}

const std::vector<FormScaffold>& formScaffolds() {
  // A function-local static, so it is built once on first call, with initialization that is
  // thread-safe since C++11. The reference returned stays valid for the rest of the program.
  static const std::vector<FormScaffold> scaffolds = makeScaffolds();
  return scaffolds;
}

const FormScaffold* scaffoldOf(std::string_view slug) {
  // The pointer returned points into the static list and stays valid for the program's life.
  for (const FormScaffold& scaffold : formScaffolds())
    if (scaffold.slug == slug) return &scaffold;
  return nullptr;
}

nlohmann::json scaffoldsRecord() {
  nlohmann::json list = nlohmann::json::array();
  // Lists the forms in the order formScaffolds holds them.
  for (const FormScaffold& scaffold : formScaffolds()) list.push_back(scaffoldJson(scaffold));
  return {{"scaffolds", list}};
}

void addScaffoldRoutes(Router& router, ServiceContext& context) {
  // The path ends in a slash and only answers GET.
  router.add("GET", "/api/v1/desk/scaffolds/", routeWith(context, getScaffolds));
}

}  // namespace kovani::server::poetry
