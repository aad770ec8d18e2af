// FlowUncertainty: --uncertainty on a solved flow. Every solved component of its FlowResult
// gets the figures of flow/Uncertainty.h, computed on the flow's arcs after aggregation and
// entered by vertex name in the order of the component's potentials.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "flow/FlowResult.h"

class Flow;
struct ComponentArcs;  // flow/Judgements.h

// What --uncertainty, --draws and --seed ask for.
struct UncertaintyOptions {
    bool enabled = false;
    double level = 95;                         // confidence in percent, in (0, 100)
    int draws = 1000;                          // seeded draws propagated through a hierarchy
    std::uint64_t seed = 20270102;             // the draws' seed
    // Draws from each level's linear response to its parents' weights where it can be
    // prepared; false: every draw solves every level again (the reference the tests use).
    bool linearDraws = true;
    // Parameters fitted besides the potentials (a table's home advantage), each taking one
    // degree of freedom from every component's noise estimate.
    long sharedParameters = 0;
};

// Adds to each arc value of a made flow (before it is solved) sigma times a standard normal
// draw from `random`, sigma being sigmaByComponent's figure for the arc's component (0 for a
// component it does not list), and keeps the flow's inflows in step.
void perturbArcs(Flow& flow, const std::map<int, double>& sigmaByComponent, std::mt19937_64& random);

// The arcs of the made flow's components of the given numbers, each on its local positions
// (flow.localPositions()), with their weights.
std::vector<ComponentArcs> componentArcsOf(const Flow& flow, const std::vector<int>& numbers);

// Fills `uncertainty` of every component of `result` (taken from `flow`, which keeps its arcs
// and components).
void estimateUncertainty(const Flow& flow, FlowResult& result, const UncertaintyOptions& options);
