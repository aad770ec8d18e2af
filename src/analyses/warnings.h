// Warnings about input that is used as written but may not say what its author meant: arcs
// of a parent on nodes that are not its children, and nodes that no arc reaches (left out of
// the weights). Each warning is one line of text for standard error.
#pragma once

#include <string>
#include <vector>

#include "hierarchy/RunResult.h"

class Hierarchy;

// One warning per arc end that lies on the parent's children's level but is not its child.
std::vector<std::string> nonChildArcWarnings(const Hierarchy& h);

// One warning per node that a solved level (or the joined flow) of `run` left out for want
// of arcs; `h` is the hierarchy solved (null for a group). A restriction warns only about
// nodes below its root.
std::vector<std::string> leftOutWarnings(const RunResult& run, const Hierarchy* h);
