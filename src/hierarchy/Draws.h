// The draws of --uncertainty that a hierarchy's propagated figures and a group's share: the
// seed of each draw, a made flow prepared to be solved again for drawn inflows, a solved
// hierarchy's last level prepared to give drawn inflows (a group member's share of a group
// draw: Hierarchy::prepareInflowDraws), and the summary of the draws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hierarchy/RunResult.h"
#include "text/NamedValues.h"

class Flow;
struct DrawnLevel;   // hierarchy/HierarchyDraws.cpp
struct InflowDraws;  // hierarchy/HierarchyDraws.cpp

// A well-mixed seed for draw d of a run seeded `seed`: each draw's numbers depend on the seed
// and its number only, never on the draws before it (nor on the thread that draws it).
std::uint64_t drawSeed(std::uint64_t seed, std::uint64_t d);

// The components of a made flow, each with the Cholesky factor of L + 11^T/n; null where a
// component has more than 2,000 vertices (it would be solved again in every draw).
std::shared_ptr<const DrawnLevel> prepareDrawnFlow(const Flow& made);

// The weights by vertex name of the prepared flow for inflows b (one per vertex of the flow):
// its potentials L+ b, centred, made into weights with `base`, component by component.
NamedValues drawnFlowWeights(const DrawnLevel& flow, const std::vector<double>& inflows, double base);

// Whether a prepared hierarchy's draws have noise on some level (some component with an
// estimate of its noise above 0).
bool drawsNoise(const InflowDraws& prepared);

// Each weight's interval (the quantiles of its draws at `level` percent) and its share of the
// draws in which it ranks first in its component (the earlier one on a tie), from `samples`
// (draw-major, one column per entry of `weights`, whose entries come component by component).
void summariseDraws(const std::vector<double>& samples, int draws, double level, std::vector<PropagatedWeight>& weights);
