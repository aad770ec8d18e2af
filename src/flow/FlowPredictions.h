// FlowPredictions: how sure a solved flow is of the difference between two of its vertices in
// a new judgement of weight 1. The model is flow/Uncertainty.h's: every arc value is its
// head's potential minus its tail's plus a normal error of variance sigma^2 / weight. A new
// judgement between a and b then differs from x_a - x_b by an error of variance
// sigma^2 (1 + R_ab), R_ab the effective resistance between a and b in the component's
// weighted Laplace matrix (the variance of the fitted difference in units of sigma^2).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "flow/Arcs.h"
#include "flow/SolveOutcome.h"

class Flow;

// The least-squares potentials of `arcs` (weighted where they carry weights) on the vertices
// 0 .. n - 1, mean 0 in each connected component, 0 on a vertex on no arc: the solve of a Flow
// without its names, weights and index, for a right-hand side that no report shows (the home
// signs of a table). Components by union-find, each solved as Flow::solve solves it, the
// large ones to the tolerance of `options`.
std::vector<double> arcPotentials(int n, const Arcs& arcs, const SparseSolveOptions& options = {});

// How the effective resistances are found. Per component: up to exactLimit vertices, by one
// dense factorisation and a solve per distinct vertex of the pairs; beyond it, by a sparse
// solve per distinct vertex while they are at most exactColumns, else bounded without a solve
// (the resistance with every other vertex shorted into one, exact on complete graphs and close
// on well-connected ones, never above the true value).
struct ResistanceLimits {
    int exactLimit = 2000;
    int exactColumns = 256;
};

// The noise of one solved component: sigma from its weighted residuals over dof.
struct ComponentNoise {
    int component = 0;       // its number in the flow
    long dof = 0;            // arcs - vertices + 1 - shared parameters (<= 0: no estimate)
    double sigma = 0;
    bool estimable() const { return dof > 0; }
};

// One pair's figures: its component (0 when a and b are in different components, or one is
// on no arc), the effective resistance between them, and whether it is exact (false: the
// bound).
struct PairSpread {
    int component = 0;
    double resistance = 0;
    bool exact = true;
};

// Vertex -> its component's number in the made `flow` (0 for a vertex on no arc).
std::vector<int> componentOfVertex(const Flow& flow);

// The noise of every component of the solved `flow` of two or more vertices, by component
// number (index c - 1), with `sharedParameters` fitted besides the potentials taken from
// every component's degrees of freedom.
std::vector<ComponentNoise> componentNoise(const Flow& flow, long sharedParameters);

// The spreads of the vertex pairs of the solved `flow`, in their order. Work: per component
// touched, one factorisation or a few sparse solves per distinct vertex of its pairs, bounded
// by limits; memory: a block of columns of the component's size, and the pairs.
std::vector<PairSpread> pairSpreads(const Flow& flow, const std::vector<std::pair<int, int>>& pairs,
                                    const ResistanceLimits& limits = {});
