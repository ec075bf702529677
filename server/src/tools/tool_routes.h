#pragma once

#include "http/router.h"
#include "service_context.h"

namespace kovani::server {

// The writing tools of the Desk API, for the account's own drafts:
//   POST …/drafts/{id}/tools/{toolKey}/  a run: 200 {runId, cached, cost, result,
//        preRunVersionId}, or 409 {outcome: "stale", server: the draft record} when the draft
//        is not at the run's baseRev. A key outside the catalogue is no route (404 not_found).
//        Refusals: invalid_request (400), not_found (404), insufficient_credits (402, with
//        `cost`), payload_too_large (413), unsupported_kind (422), rate_limited (429 with
//        Retry-After), not_available (501, a tool this service does not run yet; never
//        charged).
//   GET  …/drafts/{id}/runs/              the kept review results and passage notes.
//   GET  …/drafts/{id}/runs/{shortId}/    one of them; not_found for any other short id.
//   PUT  …/drafts/{id}/scansion/          a syllable correction {word, syllables | null}:
//        {overrides}.
void addToolRoutes(Router& router, ServiceContext& context);

}  // namespace kovani::server
