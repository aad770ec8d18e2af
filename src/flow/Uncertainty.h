// Uncertainty: how sure the least-squares potentials of one connected component are, judged by
// the judgements' own disagreement. The model: every arc value is its head's potential minus its
// tail's plus an independent normal error of one unknown variance sigma^2, estimated from the
// residuals. From it each vertex's standard error and interval, its weight's interval, and the
// probability that it stands above the vertex ranked next. Called by flow/FlowUncertainty for
// every solved component; depends on the standard library here and on Eigen and Boost.Math inside.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ComponentArcs;  // flow/Judgements.h

// How a component's figures are computed. Components of at most exactLimit vertices are exact
// (a dense pseudo-inverse); in larger ones the exactTop highest-ranked vertices and their pairs
// with the vertex ranked next are exact (one sparse solve each) and the other vertices' figures
// estimated from `projections` random projections of the arcs (seeded by `seed`).
struct UncertaintyLimits {
    int exactLimit = 2000;
    int exactTop = 100;
    int projections = 64;
    std::uint64_t seed = 0x6b6f7276616eULL;
};

// One vertex, in the component's local order.
struct NodeUncertainty {
    double se = 0;                    // standard error of the potential
    double low = 0;                   // the potential's interval at the confidence level
    double high = 0;
    double weightLow = 0;             // the weight's interval (delta method on the log weight)
    double weightHigh = 0;
    // P(this vertex's potential is above the one ranked next), from the t law of their
    // difference; absent for the last-ranked vertex.
    std::optional<double> pAboveNext;
    bool exact = true;                // false: se, the intervals and pAboveNext are estimates
};

struct ComponentUncertainty {
    double level = 95;                // confidence in percent
    long dof = 0;                     // degrees of freedom m - n + 1 less shared parameters (0: none)
    double sigma = 0;                 // sqrt(SSR / dof) (SSR weighted); meaningless when dof is 0
    double t = 0;                     // the two-sided Student's t quantile at the level
    std::size_t exactCount = 0;       // vertices whose figures are exact
    bool converged = true;            // false: a sparse solve missed its tolerance (approximate figures)
    // Empty when dof is 0: with no redundant judgement there is no estimate of the noise.
    std::vector<NodeUncertainty> nodes;
    bool estimable() const { return dof > 0; }
};

// The figures for a connected component with arcs `arcs`, least-squares potentials x (mean 0,
// one per vertex, local order), weight base `base` (> 1) and confidence `level` in (0, 100).
// The arcs must pass checkComponent (flow/Judgements.h). O(n^3) up to limits.exactLimit
// vertices, beyond that about (exactTop + projections + 2) sparse solves.
// Weighted arcs (an arc of weight w standing for w games, its error of variance sigma^2 / w)
// weigh their residuals and the Laplace matrix by w. `sharedParameters` fitted besides the
// potentials take as many degrees of freedom more.
ComponentUncertainty componentUncertainty(const ComponentArcs& arcs, const std::vector<double>& x, double base,
                                          double level, const UncertaintyLimits& limits = {},
                                          long sharedParameters = 0);

// The effective resistances (e_a - e_b)^T P (e_a - e_b), P the pseudo-inverse of the
// component's (weighted) Laplace matrix, of the pairs (a, b) of its local vertices, in their
// order. Exact: one dense factorisation of a component of at most `denseLimit` vertices and a
// solve per distinct vertex of the pairs, a sparse solve per distinct vertex beyond it; false
// in `converged` when a sparse solve missed its tolerance.
std::vector<double> exactResistances(const ComponentArcs& arcs, const std::vector<std::pair<int, int>>& pairs,
                                     int denseLimit, bool& converged);
// A lower bound of the same without a solve: the resistance between a and b with every other
// vertex shorted into one, 1 / (c + 1 / (1 / (d_a - c) + 1 / (d_b - c))), d the weighted
// degrees and c the weight of the arcs joining a and b (exact on a complete graph, close on a
// well-connected one). One pass over the arcs.
std::vector<double> shortedResistances(const ComponentArcs& arcs, const std::vector<std::pair<int, int>>& pairs);

// The two-sided Student's t quantile of `level` percent at `dof` degrees of freedom (> 0).
double studentQuantile(double level, long dof);
// P(T <= v) for Student's t at `dof` degrees of freedom (> 0).
double studentCdf(double v, long dof);
