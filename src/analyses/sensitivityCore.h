// The numerical core of the sensitivity analysis: the potentials of a level as a linear
// function of its sources' weights (one Laplace factorisation per component, solved for every
// source at once), and the swaps of the last level's ranking along a one-weight sweep, exact
// for affine potentials and by a sweep with bisection otherwise.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "flow/SolveOutcome.h"
#include "flow/Arcs.h"
#include "hierarchy/SensitivityResult.h"

// A source of a level is the arcs it adds (a parent's judgements, a member's or a
// criterion's flow), on the level's vertex indexes, at weight 1.

// A level's flow is the sum of its sources' arcs times their weights, merged by the level's
// aggregation method: "sum" and "undef" add them, "average" divides every pair's arcs by
// their count, which the weights do not change. So the potentials are linear in the weights.
struct LevelBasis {
    std::vector<int> component;                 // vertex -> component from 0; -1 on no arc
    std::vector<std::vector<int>> components;   // component -> its vertices, ascending
    Eigen::MatrixXd potentials;                 // vertex x source: mean 0 in every component
    std::optional<SolveOutcome> outcome;        // the worst component's solve (absent: none solved)
};

// The basis of a level of n vertices. Arcs of value 0 stay arcs. A Failure when a
// component's solutions cannot be trusted (verdictOf).
LevelBasis levelBasis(int n, const std::vector<Arcs>& sources, const std::string& aggregation);

// base^x normalised within each component of the basis; 0 on vertices on no arc.
Eigen::VectorXd componentWeights(const LevelBasis& basis, const Eigen::VectorXd& x, double base);

// The sum of the weights of child c's siblings, summed on their own. The total less child c's
// weight is rounding noise (or 0) where that weight is nearly the total, scaled up by the
// sweep as total / rest: below kSiblingsApart of the total the siblings are summed apart.
double siblingsWeight(const std::vector<double>& current, std::size_t c);
constexpr double kSiblingsApart = 1e-3;

// The weights of a parent's children with child `c` at share s and the others rescaled in
// proportion: `current` holds the children's current weights, whose sum stays.
std::vector<double> sweptWeights(const std::vector<double>& current, std::size_t c, double s);

// The noise floor of every sweep. The children's shares sum to 1, so a share is a fraction of
// their total weight; two shares closer than kShareTie are one share. A swap that near to 0 or
// 1 is a tie at the end of the range (no swap: rounding decides the order there), one that near
// to the current share is a swap at the current share (any change of the weight makes it).
constexpr double kShareTie = 1e-12;

// Swaps lie in [kShareTie, 1 - kShareTie]; the current share s0 is the window [lower, upper]
// of the shares within kShareTie of it, inside that range.
struct ShareWindow {
    double lower;
    double upper;
};
ShareWindow shareWindow(double s0);

// What the swap search needs: the last level's components and vertex names, the child's
// current share, and how many swaps to keep on each side of it (0: all).
struct SweepFrame {
    const std::vector<std::vector<int>>* components = nullptr;
    const std::vector<std::string>* names = nullptr;
    double share = 0;
    std::size_t limit = 0;
};

// Potentials x(s) = a + s d: the swaps as the roots of the differences, the intervals, the
// count (the pairs ordered differently at 0 and at 1). Fills `child`'s figures.
void exactFigures(const Eigen::VectorXd& a, const Eigen::VectorXd& d, const SweepFrame& frame,
                  ChildSensitivity& child);

// The last level's potentials at several shares, column k for shares[k].
using PotentialsAt = std::function<Eigen::MatrixXd(const std::vector<double>& shares)>;

// Grid spacing of the sweep and the width to which bisection refines.
constexpr double kSweepStep = 1e-3;
constexpr double kBisectionWidth = 1e-9;

// The same figures for potentials that are not affine: sampled at steps of kSweepStep (and at
// the ends of the current share's window), swaps located between samples and refined by
// bisection; the swaps inside the window are at the current share.
void sweptFigures(const PotentialsAt& potentials, const SweepFrame& frame, ChildSensitivity& child);

// Enters `child`'s critical changes into `critical` where they are smaller.
void updateCritical(const ChildSensitivity& child, const std::string& parent, CriticalChanges& critical);
// Enters the changes of `other` into `critical` where they are smaller.
void mergeCritical(const CriticalChanges& other, CriticalChanges& critical);
