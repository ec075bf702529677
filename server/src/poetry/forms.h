#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovani::server {
class Router;
class ServiceContext;
}  // namespace kovani::server

namespace kovani::server::poetry {

// The fixed verse forms a writer can hold a poem to: for each, the frame the desk shows (line
// hints, refrains, the sestina's rotation). The rules a draft is checked against live in
// form_checks.h.

// The form slugs, in the order the desk lists them.
inline constexpr std::string_view kFormSlugs[] = {
    "sonnet-shakespearean",
    "sonnet-petrarchan",
    "villanelle",
    "sestina",
    "ghazal",
    "haiku",
    "limerick",
    "blank-verse",
};

bool isFormSlug(std::string_view slug);

// A line whose text comes back later in the form (line numbers count from 1).
struct Refrain {
  int sourceLine = 1;
  std::vector<int> repeatAt;
};

struct FormScaffold {
  std::string slug;
  std::string name;
  std::string blurb;
  std::vector<std::string> lineTemplate;  // one hint per line of the full form
  std::vector<Refrain> refrains;          // empty: the form has none
  std::optional<std::string> rotation;    // "sestina" for the end-word rotation
};

// The eight scaffolds, in kFormSlugs order.
const std::vector<FormScaffold>& formScaffolds();

// The scaffold of `slug`; null for a slug that is not a form slug.
const FormScaffold* scaffoldOf(std::string_view slug);

// The answer of the scaffolds route: {scaffolds:[{slug, name, blurb, lineTemplate,
// refrains (null, or [{sourceLine, repeatAt}]), rotation ("sestina" or null)}]}.
nlohmann::json scaffoldsRecord();

// GET /api/v1/desk/scaffolds/: the scaffolds record, for any signed-in writer.
void addScaffoldRoutes(Router& router, ServiceContext& context);

}  // namespace kovani::server::poetry
