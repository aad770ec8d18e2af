// Judgements: which arcs of one connected component of a flow disagree with its
// least-squares potentials, and how much. Residuals, leave-one-out implied values, reversed
// arcs, the basic cycles with the largest gains, and the agreement of one member with a group.
// Depends on Eigen and the standard library only; nothing here prints.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <Eigen/Dense>

#include "flow/Arcs.h"
#include "flow/sparseLaplace.h"

// One connected component: its arcs (flow/Arcs.h) on local vertex indexes 0 .. n-1.
// Parallel arcs are allowed, loops (tail == head) are not. The functions below that return no
// error expect a component and potentials that pass diagnoseShape's checks.
struct ComponentArcs : Arcs {
    ComponentArcs() = default;
    ComponentArcs(int vertices, std::vector<int> tails, std::vector<int> heads, std::vector<double> values)
        : Arcs{std::move(tails), std::move(heads), std::move(values)}, n(vertices) {}
    int n = 0;
};

// What is wrong with an input: the message, and the arc (or the vector entry) where it was
// found, -1 when it concerns the input as a whole.
struct JudgementError {
    std::string message;
    long position = -1;
};

template <class T>
using Checked = std::variant<T, JudgementError>;

// Solves L Y = C for the component's Laplace matrix L and every column of C (each summing
// to 0); returns the solutions, one column each, with mean 0, and how the solve ended. The
// worst judgements hand all their right-hand sides to one call, so that a solver sets itself
// up once for them.
using LaplaceSolve = std::function<LaplaceColumns(const Eigen::MatrixXd&)>;

// One of the arcs with the largest residuals, weighed against the rest of the component.
struct Judgement {
    int arc = -1;
    double value = 0;       // f_e
    double fitted = 0;      // x[head] - x[tail]
    double residual = 0;    // value - fitted
    double resistance = 1;  // the arc's leverage w a^T L^+ a (weight w, 1 unweighted), in (0, 1]
    bool bridge = false;    // the only connection between two parts: resistance 1
    // The potential difference the other arcs alone imply on this arc (their least-squares
    // fit), and the inconsistency index after the arc's value is revised to it. Absent for
    // a bridge: the other arcs say nothing about it, and its residual is 0.
    std::optional<double> implied;
    std::optional<double> revisedIndex;
};

// An arc whose fitted difference has the opposite sign of its value.
struct Reversal {
    int arc = -1;
    double value = 0;   // f_e
    double fitted = 0;  // x[head] - x[tail]
};

// A cycle of judgements read as "vertices[0] over vertices[1] over ... over vertices[0]":
// arcs[i] joins vertices[i] and vertices[i+1] (the last one closes the cycle), and gain is
// the sum of the intensities by which each vertex is preferred to the next (an arc from t
// to h with value f prefers h to t by f and t to h by -f). The gain is never negative.
struct Cycle {
    int chord = -1;  // the arc outside the spanning tree that closes this basic cycle
    std::vector<int> vertices;
    std::vector<int> arcs;
    double gain = 0;
};

// Everything the diagnosis of one component reports.
struct Diagnosis {
    double index = 0;  // the inconsistency index of the potentials, in degrees, unrounded
    std::vector<Judgement> worst;
    std::vector<Reversal> reversals;
    std::vector<Cycle> cycles;
};

// r_e = values[e] - (x[heads[e]] - x[tails[e]]) for every arc.
Eigen::VectorXd residuals(const ComponentArcs& component, const Eigen::VectorXd& x);

// The indexes of the k entries of largest magnitude, largest first, ties by lower index.
// O(size log k).
std::vector<int> largestMagnitudes(const Eigen::VectorXd& values, int k);

// The inconsistency index, unrounded: the angle in degrees between the fitted differences
// AX and the values F, acos(AX.F / (|AX| |F|)). Computed as 2 atan2(|u - v|, |u + v|) on the
// unit vectors, which is accurate near 0 where the arc cosine is not, and free of overflow.
// Entries no larger than `floor` count as 0: when every value does, the index is 0; else
// when every fitted difference does (a pure cycle), it is 90.
double inconsistencyIndex(const Eigen::VectorXd& fitted, const Eigen::VectorXd& values, double floor);

// The share of a component's largest |arc value| below which a value or a difference is
// rounding noise, and that floor for the given values.
constexpr double noiseFloorShare = 1e-12;
double noiseFloor(const std::vector<double>& values);

// For each of `arcs`, whether removing it disconnects the component. Each arc costs about
// twice the arcs of the smaller side it would leave; O(n + m) in all.
std::vector<bool> bridges(const ComponentArcs& component, const std::vector<int>& arcs);

// The k arcs with the largest |residual| (ties by arc index), each with its leave-one-out
// implied value and revised index (Sherman-Morrison on the least-squares solution x). One
// call of solve with a column per arc that is not a bridge, O(m) work per arc besides,
// O(n + m log k) in all. The solver's error reaches the implied value magnified by
// 1 / (1 - resistance), at most n. An error when solve returns a matrix of the wrong size or
// an outcome that cannot be trusted (verdictOf), or an effective resistance of 1 or more on
// an arc that is not a bridge. Checks the arcs
// and x first (not that the arcs connect all vertices).
Checked<std::vector<Judgement>> worstJudgements(const ComponentArcs& component, const Eigen::VectorXd& x,
                                                const LaplaceSolve& solve, int k);

// The arcs, in arc order, whose value is > 0 while their fitted difference is < 0, or the
// other way round. A value of 0 expresses no direction and is never reversed; a fitted
// difference within 1e-12 * max|values| of 0 is a tie, and a tie reverses nothing either.
std::vector<Reversal> reversals(const ComponentArcs& component, const Eigen::VectorXd& x);

// The basic cycles of a breadth-first spanning tree from vertex 0 with the k largest
// gains (ties by chord index). A component whose values are exact potential differences
// has gains 0 (up to rounding). O(n + m log k), plus the length of the k cycles.
std::vector<Cycle> strongestCycles(const ComponentArcs& component, int k);

// The angle in degrees between a member's values on some arcs and the group potentials'
// differences on the same arcs: 0 when both are all zeros, 90 when only one of them is.
// An error when the lengths differ.
Checked<double> agreementAngle(const Eigen::VectorXd& memberValues, const Eigen::VectorXd& groupDifferences);

// A solver for the tests and for small components: the Cholesky factorisation of
// L + 11^T/n, whose solution of L y = c (c summing to 0) has mean 0. O(n^3) once, O(n^2)
// per column (the residual of the outcome included), n^2 doubles of memory.
LaplaceSolve denseLaplaceSolver(const ComponentArcs& component);

// Checks the input (an error when the arc lists differ in length, an end is outside 0 .. n-1,
// an arc is a loop, a value is not finite, x does not have n entries, or the arcs do not
// connect all n vertices), then the index, the reversals and k cycles: all of the diagnosis
// but the worst judgements, which need nothing of it (the two can be made side by side).
Checked<Diagnosis> diagnoseShape(const ComponentArcs& component, const Eigen::VectorXd& x, int k);

// Checks the input, then runs all of the above with k judgements and k cycles.
Checked<Diagnosis> diagnose(const ComponentArcs& component, const Eigen::VectorXd& x, const LaplaceSolve& solve,
                            int k = 5);
