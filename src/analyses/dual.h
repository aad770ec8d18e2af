// Dual hierarchies: the last level repeats the first, and the last level's weights are fed
// back as first-level weights until they reproduce themselves.
#pragma once

#include "hierarchy/Hierarchy.h"
#include "hierarchy/RunResult.h"

// Solves `h` to its fixed point, each step entered into `result`; fails when the last level
// does not repeat the first or no fixed point is reached within maxFixedPointSteps. Each
// step solves the levels with `settings`.
void solveDual(Hierarchy& h, const SolveSettings& settings, DualResult& result);
