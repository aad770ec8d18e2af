// The text report: korvan's default output, rendered from a run's result. A result that a
// failure cut short renders the part of the report that was reached.
#pragma once

#include <iosfwd>
#include <string>

#include "hierarchy/RunResult.h"

class Hierarchy;

void renderText(std::ostream& out, const RunResult& run);

// The weights of every solved component of a flow, largest first, each with its
// inconsistency index: `title` (when not empty), then per component its label, weights and
// index, then an empty line.
void renderFlowWeights(std::ostream& out, const FlowResult& flow, const std::string& title, int labelWidth,
                       int keyWidth);

// The loaded hierarchy as --print shows it: structure, links, preferences and weights.
void renderHierarchy(std::ostream& out, const Hierarchy& h);
