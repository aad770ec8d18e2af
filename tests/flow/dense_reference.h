// Dense reference forms of a graph's matrices, built from the arcs alone, for the tests that
// check the program's solvers against an independent dense computation.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "flow/Judgements.h"

// Adds the arc t-h to the dense Laplace matrix L.
inline void addLaplaceArc(Eigen::MatrixXd& L, int t, int h) {
    L(t, t) += 1;
    L(h, h) += 1;
    L(t, h) -= 1;
    L(h, t) -= 1;
}

// The dense Laplace matrix of n vertices and the given (tail, head) pairs.
inline Eigen::MatrixXd denseLaplacian(int n, const std::vector<std::pair<int, int>>& pairs) {
    Eigen::MatrixXd L = Eigen::MatrixXd::Zero(n, n);
    for (const auto& [t, h] : pairs) addLaplaceArc(L, t, h);
    return L;
}

// The incidence matrix of a component's arcs: row e has +1 at its head and -1 at its tail,
// so that (A x)_e = x[h] - x[t].
inline Eigen::MatrixXd incidence(const ComponentArcs& c) {
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(c.values.size()), c.n);
    for (std::size_t e = 0; e < c.values.size(); ++e) {
        a(static_cast<Eigen::Index>(e), c.heads[e]) += 1;
        a(static_cast<Eigen::Index>(e), c.tails[e]) -= 1;
    }
    return a;
}

// The arcs' values as a vector, in arc order.
inline Eigen::VectorXd arcValues(const ComponentArcs& c) {
    return Eigen::Map<const Eigen::VectorXd>(c.values.data(), static_cast<Eigen::Index>(c.values.size()));
}
