#pragma once

#include "http/router.h"
#include "service_context.h"

namespace kovani::server {

// The rhyme finder of the craft panel, with a bearer token like every desk route:
//   POST /api/v1/desk/rhymes/   {word} → {word, perfect, slant}
// The body holds exactly `word` (see craft::rhymeLookupWord); any other body is refused with
// 400 `invalid_request` naming the member as `field`. The answer echoes the trimmed word with
// up to 60 perfect and 60 slant rhymes, commonest first (craft::RhymeFinder); a word the
// service cannot sound out answers two empty lists. Each account may look up
// kRhymeLookupsPerMinute words a minute; past that, 429 `rate_limited` with Retry-After. The
// count is kept in this process's memory (a restart forgets it, erring towards the writer).
inline constexpr int kRhymeLookupsPerMinute = 60;
void addRhymeRoutes(Router& router, ServiceContext& context);

}  // namespace kovani::server
