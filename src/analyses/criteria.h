// Aggregation by criteria: every first-level criterion is solved as its own restricted
// hierarchy; their last-level flows, scaled by the criteria's weights, are joined into one
// flow on the alternatives and solved.
#pragma once

#include "hierarchy/Hierarchy.h"
#include "hierarchy/RunResult.h"

// Solves `h` by criteria into `result` (`h`'s first-level weights are normalised first),
// every criterion's restriction and the joined flow with `settings`.
void solveByCriteria(Hierarchy& h, const SolveSettings& settings, CriteriaResult& result);
