// The table format: for a person, every solved flow of a run as aligned tables ranked by
// weight (rank, name, position, weight, potential), each with a plain reading of its
// inconsistency index and the nodes it leaves out.
#pragma once

#include <iosfwd>
#include <string>

#include "hierarchy/RunResult.h"

class Hierarchy;

void renderTable(std::ostream& out, const RunResult& run);

// --print in table format: the hierarchy as an indented tree of names with positions; a node
// with children that comes again under another parent refers to where it was shown; the
// heading names `aggregation` as the method the run would solve with.
void renderHierarchyTree(std::ostream& out, const Hierarchy& h, const std::string& aggregation);
