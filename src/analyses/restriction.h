// The top-down solution of a hierarchy restricted to a root node (Hierarchy::restrictedTo):
// the root and everything below it, with the preferences, weights and flow norms of the
// full hierarchy.
#pragma once

#include <string>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "hierarchy/RunResult.h"

// The restriction's top-down solution (arcs outside it left out, with warnings appended to
// `warnings` when given), entered into `result` as it goes; fails for a root without
// children.
// `settings` as solveTopDown takes them.
void solveRestriction(const Hierarchy& h, const SolveSettings& settings, const std::string& root,
                      TopDownResult& result, std::vector<std::string>* warnings = nullptr);
