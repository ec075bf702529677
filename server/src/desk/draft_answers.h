#pragma once

#include <nlohmann/json.hpp>

#include "desk/drafts.h"

namespace kovani::server {

// The answers of the operations on a draft that carry an operation id, as the desk reads
// them. They are also kept with the operation id, and a repeat of it is answered with the kept
// copy (Replayed), so their form must read the same for every later version of the service.
struct DraftAnswer {
  int status = 200;
  nlohmann::json body;
};

DraftAnswer saveAnswer(const SaveResult& result);
DraftAnswer resolveAnswer(const ResolveResult& result);

// The form an answer is kept in.
RecordedAnswer recorded(const DraftAnswer& answer);

}  // namespace kovani::server
