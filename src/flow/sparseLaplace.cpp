#include "flow/sparseLaplace.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>

#include <algorithm>

namespace {

// The other ends of the arcs at each vertex below n, for the arcs with both ends below n:
// other[start[v] .. start[v + 1]) in arc order.
struct Neighbours {
    std::vector<int> start;
    std::vector<int> other;
};

Neighbours neighbourLists(int n, const std::vector<std::pair<int, int>>& arcs) {
    Neighbours lists{std::vector<int>(n + 1, 0), {}};
    std::vector<int>& start = lists.start;
    for (const auto& [t, h] : arcs) {
        if (t < n && h < n) {
            ++start[t + 1];
            ++start[h + 1];
        }
    }
    for (int v = 0; v < n; ++v) start[v + 1] += start[v];
    std::vector<int> next(start.begin(), start.end() - 1);
    lists.other.resize(start[n]);
    for (const auto& [t, h] : arcs) {
        if (t < n && h < n) {
            lists.other[next[t]++] = h;
            lists.other[next[h]++] = t;
        }
    }
    return lists;
}

// On a tree every arc is fitted exactly. Leaves first, the sums of b over the subtrees
// are gathered towards the root; then the potentials follow from the root down.
Eigen::VectorXd solveTree(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b) {
    const auto [start, other] = neighbourLists(n, arcs);
    // Breadth-first order from vertex 0 with parents.
    std::vector<int> order{0};
    std::vector<int> parent(n, -1);
    parent[0] = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        int v = order[k];
        for (int i = start[v]; i < start[v + 1]; ++i) {
            if (parent[other[i]] < 0) {
                parent[other[i]] = v;
                order.push_back(other[i]);
            }
        }
    }
    Eigen::VectorXd subtree = b;
    for (std::size_t k = order.size(); k-- > 1;) subtree(parent[order[k]]) += subtree(order[k]);
    // Summed over the subtree of a child, (L X)(v) = b(v) leaves X(child) - X(parent) =
    // subtree(child): only the arc to the parent crosses the subtree's border.
    Eigen::VectorXd X = Eigen::VectorXd::Zero(n);
    for (std::size_t k = 1; k < order.size(); ++k) X(order[k]) = X(parent[order[k]]) + subtree(order[k]);
    return X;
}

using Sparse = Eigen::SparseMatrix<double>;

// The Laplace matrix of the arcs without the row and column of the last vertex, which is
// held at 0: symmetric positive definite for a connected component. Written column by
// column in compressed form (rows ascending, parallel arcs merged), as setFromTriplets
// would store it, without the four triplets per arc and their sort.
Sparse groundedLaplacian(int m, const std::vector<std::pair<int, int>>& arcs) {
    std::vector<double> degree(m, 0.0);
    for (const auto& [t, h] : arcs) {
        if (t < m) degree[t] += 1;
        if (h < m) degree[h] += 1;
    }
    auto [start, neighbours] = neighbourLists(m, arcs);
    // Written into the matrix's own storage, sized for the most entries a column can have
    // (its arcs and the diagonal) and then cut to those written.
    Sparse L(m, m);
    L.resizeNonZeros(static_cast<Eigen::Index>(neighbours.size()) + m);
    int* outer = L.outerIndexPtr();
    int* rows = L.innerIndexPtr();
    double* values = L.valuePtr();
    int written = 0;
    auto put = [&](int row, double value) {
        rows[written] = row;
        values[written++] = value;
    };
    outer[0] = 0;
    for (int j = 0; j < m; ++j) {
        std::sort(neighbours.begin() + start[j], neighbours.begin() + start[j + 1]);
        bool diagonal = false;
        for (int k = start[j]; k < start[j + 1]; ++k) {
            int row = neighbours[k];
            if (!diagonal && row > j) {
                put(j, degree[j]);
                diagonal = true;
            }
            if (k > start[j] && neighbours[k - 1] == row) {
                values[written - 1] -= 1;
            } else {
                put(row, -1.0);
            }
        }
        if (!diagonal) put(j, degree[j]);
        outer[j + 1] = written;
    }
    L.resizeNonZeros(written);
    return L;
}

template <typename Preconditioner>
bool conjugateGradient(const Sparse& L, const Eigen::VectorXd& b, int maxIterations, Eigen::VectorXd& x) {
    Eigen::ConjugateGradient<Sparse, Eigen::Lower | Eigen::Upper, Preconditioner> cg;
    cg.setTolerance(1e-14);
    cg.setMaxIterations(maxIterations);
    cg.compute(L);
    x = cg.solve(b);
    return cg.info() == Eigen::Success;
}

// Well-connected components (many arcs per vertex, as in dense comparison sets) converge
// in a few dozen steps with the cheap diagonal preconditioner; sparse, long-stretched
// ones (chains, near-trees) need the incomplete Cholesky factor, which is close to exact
// for them. The diagonal one is tried first where it suits, with the other as fallback.
Eigen::VectorXd solveGrounded(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b) {
    const int m = n - 1;
    Sparse L = groundedLaplacian(m, arcs);
    Eigen::VectorXd x;
    bool wellConnected = arcs.size() >= 2 * static_cast<std::size_t>(n);
    if (!wellConnected || !conjugateGradient<Eigen::DiagonalPreconditioner<double>>(L, b.head(m), 500, x)) {
        conjugateGradient<Eigen::IncompleteCholesky<double>>(L, b.head(m), std::max(1000, 10 * n), x);
    }
    Eigen::VectorXd X = Eigen::VectorXd::Zero(n);
    X.head(m) = x;
    return X;
}

}  // namespace

Eigen::VectorXd solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b) {
    Eigen::VectorXd X = static_cast<int>(arcs.size()) == n - 1 ? solveTree(n, arcs, b) : solveGrounded(n, arcs, b);
    X.array() -= X.mean();
    return X;
}

namespace {

template <typename Preconditioner>
bool conjugateGradientColumns(const Sparse& L, const Eigen::MatrixXd& B, int maxIterations, Eigen::MatrixXd& X) {
    Eigen::ConjugateGradient<Sparse, Eigen::Lower | Eigen::Upper, Preconditioner> cg;
    cg.setTolerance(1e-14);
    cg.setMaxIterations(maxIterations);
    cg.compute(L);
    for (Eigen::Index j = 0; j < B.cols(); ++j) {
        X.col(j) = cg.solve(B.col(j));
        if (cg.info() != Eigen::Success) return false;
    }
    return true;
}

}  // namespace

Eigen::MatrixXd solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::MatrixXd& B) {
    Eigen::MatrixXd X = Eigen::MatrixXd::Zero(n, B.cols());
    if (static_cast<int>(arcs.size()) == n - 1) {
        for (Eigen::Index j = 0; j < B.cols(); ++j) X.col(j) = solveTree(n, arcs, B.col(j));
    } else {
        const int m = n - 1;
        const Sparse L = groundedLaplacian(m, arcs);
        Eigen::MatrixXd x(m, B.cols());
        const Eigen::MatrixXd grounded = B.topRows(m);
        const bool wellConnected = arcs.size() >= 2 * static_cast<std::size_t>(n);
        if (!wellConnected || !conjugateGradientColumns<Eigen::DiagonalPreconditioner<double>>(L, grounded, 500, x)) {
            conjugateGradientColumns<Eigen::IncompleteCholesky<double>>(L, grounded, std::max(1000, 10 * n), x);
        }
        X.topRows(m) = x;
    }
    X.rowwise() -= X.colwise().mean();
    return X;
}
