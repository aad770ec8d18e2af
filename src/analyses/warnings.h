// Warnings about input that is used as written but may not say what its author meant: arcs
// of a parent on nodes that are not its children, and nodes that no arc reaches (left out of
// the weights); and about potentials used although their solve was inexact. Each warning is
// one line of text for standard error.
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

// One warning per component of a flow of `run` (levels, joined flows, group members, and
// their diagnoses' leave-one-out solves) whose Laplace solve's verdict is a warning, with the
// residual reached; and one for the sensitivity analysis's bases, the worst of them.
std::vector<std::string> solveWarnings(const RunResult& run);
