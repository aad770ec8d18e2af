// Restriction of a hierarchy to a root node: a new hierarchy holding the root and everything
// below it, with the preferences, weights and flow norms of the full one. Node indexes,
// positions and level numbers stay those of the full hierarchy.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "hierarchy/RunResult.h"

// The root, then generation after generation of children, each generation in ascending node
// order (the full hierarchy's order within a level); a node reached twice is kept once.
std::vector<int> restrictedNodes(const Hierarchy& h, int root);

// The sub-hierarchy below the node at position `root` (fails for a position that names no
// node), its first level weighted 1. With `leftOut` given, a parent's arc with an end
// outside the restriction is left out, and a warning naming it is appended there; without
// (aggregation by criteria, which reads only the last level), every arc is kept.
std::shared_ptr<Hierarchy> restrictHierarchy(const Hierarchy& h, const std::string& root,
                                             std::vector<std::string>* leftOut = nullptr);

// The restriction's top-down solution (arcs outside it left out, with warnings appended to
// `warnings` when given), entered into `result` as it goes; fails for a root without
// children.
void solveRestriction(const Hierarchy& h, const std::string& root, TopDownResult& result,
                      std::vector<std::string>* warnings = nullptr);
