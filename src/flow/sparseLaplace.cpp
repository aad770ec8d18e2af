#include "flow/sparseLaplace.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "text/Threads.h"

namespace {

// ||r|| / ||b|| in the 2-norm, 0 for b = 0 and r = 0 (a solution of b = 0 is 0).
double relativeNorm(const Eigen::Ref<const Eigen::VectorXd>& r, const Eigen::Ref<const Eigen::VectorXd>& b) {
    double bNorm = b.norm();
    double rNorm = r.norm();
    // The plain norms overflow (or underflow) for entries beyond about 1e154 (below 1e-154);
    // the scaled ones cost a few passes more, so they are taken only then.
    if (!std::isfinite(bNorm) || !std::isfinite(rNorm) || bNorm < 1e-150 || rNorm < 1e-150) {
        bNorm = b.stableNorm();
        rNorm = r.stableNorm();
    }
    if (bNorm == 0) return rNorm == 0 ? 0 : std::numeric_limits<double>::infinity();
    return rNorm / bNorm;
}

// The other ends of the arcs at each vertex below n, for the arcs with both ends below n:
// other[start[v] .. start[v + 1]) in arc order, with the arcs' weights beside them in
// `weight` when the arcs are weighted (left empty otherwise).
struct Neighbours {
    std::vector<int> start;
    std::vector<int> other;
    std::vector<double> weight;
};

Neighbours neighbourLists(int n, const std::vector<std::pair<int, int>>& arcs, const std::vector<double>& weights) {
    Neighbours lists{std::vector<int>(n + 1, 0), {}, {}};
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
    if (!weights.empty()) lists.weight.resize(start[n]);
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const auto [t, h] = arcs[e];
        if (t < n && h < n) {
            if (!weights.empty()) {
                lists.weight[next[t]] = weights[e];
                lists.weight[next[h]] = weights[e];
            }
            lists.other[next[t]++] = h;
            lists.other[next[h]++] = t;
        }
    }
    return lists;
}

// On a tree every arc is fitted exactly. Leaves first, the sums of b over the subtrees
// are gathered towards the root; then the potentials follow from the root down.
Eigen::VectorXd solveTree(int n, const std::vector<std::pair<int, int>>& arcs, const std::vector<double>& weights,
                          const Eigen::VectorXd& b) {
    const auto [start, other, weight] = neighbourLists(n, arcs, weights);
    // Breadth-first order from vertex 0 with parents, and the weight of the arc to the parent.
    std::vector<int> order{0};
    std::vector<int> parent(n, -1);
    std::vector<double> up(weights.empty() ? 0 : n, 1.0);
    parent[0] = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        int v = order[k];
        for (int i = start[v]; i < start[v + 1]; ++i) {
            if (parent[other[i]] < 0) {
                parent[other[i]] = v;
                if (!weights.empty()) up[other[i]] = weight[i];
                order.push_back(other[i]);
            }
        }
    }
    Eigen::VectorXd subtree = b;
    for (std::size_t k = order.size(); k-- > 1;) subtree(parent[order[k]]) += subtree(order[k]);
    // Summed over the subtree of a child, (L X)(v) = b(v) leaves w (X(child) - X(parent)) =
    // subtree(child): only the arc to the parent, of weight w, crosses the subtree's border.
    Eigen::VectorXd X = Eigen::VectorXd::Zero(n);
    for (std::size_t k = 1; k < order.size(); ++k) {
        const int v = order[k];
        X(v) = X(parent[v]) + (weights.empty() ? subtree(v) : subtree(v) / up[v]);
    }
    return X;
}

using Sparse = Eigen::SparseMatrix<double>;

// Writes a grounded Laplace matrix column by column into its own compressed storage, sized
// for the most entries the columns can have (their arcs and the diagonal) and then cut to
// those written: each column's arcs in ascending rows, repeated rows summed, the diagonal in
// its place.
// The matrix is the caller's, so that it is returned without a copy.
class GroundedColumns {
public:
    GroundedColumns(Sparse& L, std::size_t arcEnds) : L_(L) {
        L_.resizeNonZeros(static_cast<Eigen::Index>(arcEnds) + L.rows());
        L_.outerIndexPtr()[0] = 0;
    }
    // Column j from its `count` arcs, the k-th at row rowAt(k) (ascending) of weight weightAt(k).
    template <class Row, class Weight>
    void write(int j, double degree, int count, Row rowAt, Weight weightAt) {
        bool diagonal = false;
        for (int k = 0; k < count; ++k) {
            const int row = rowAt(k);
            if (!diagonal && row > j) {
                put(j, degree);
                diagonal = true;
            }
            if (k > 0 && rowAt(k - 1) == row) {
                L_.valuePtr()[written_ - 1] -= weightAt(k);
            } else {
                put(row, -weightAt(k));
            }
        }
        if (!diagonal) put(j, degree);
        L_.outerIndexPtr()[j + 1] = written_;
    }
    // Cuts the storage to the entries written.
    void finish() { L_.resizeNonZeros(written_); }

private:
    void put(int row, double value) {
        L_.innerIndexPtr()[written_] = row;
        L_.valuePtr()[written_++] = value;
    }

    Sparse& L_;
    int written_ = 0;
};

// The same for weighted arcs: an arc of weight w adds w to both ends' diagonal entries and -w
// off the diagonal. Each column's entries are sorted with their weights, then merged.
Sparse groundedWeightedLaplacian(int m, const std::vector<std::pair<int, int>>& arcs, const std::vector<double>& weights) {
    std::vector<double> degree(m, 0.0);
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const auto [t, h] = arcs[e];
        if (t < m) degree[t] += weights[e];
        if (h < m) degree[h] += weights[e];
    }
    const Neighbours lists = neighbourLists(m, arcs, weights);
    Sparse L(m, m);
    GroundedColumns columns(L, lists.other.size());
    std::vector<std::pair<int, double>> column;
    for (int j = 0; j < m; ++j) {
        column.clear();
        for (int k = lists.start[j]; k < lists.start[j + 1]; ++k) column.emplace_back(lists.other[k], lists.weight[k]);
        std::stable_sort(column.begin(), column.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        columns.write(j, degree[j], static_cast<int>(column.size()), [&column](int k) { return column[k].first; },
                      [&column](int k) { return column[k].second; });
    }
    columns.finish();
    return L;
}

// The Laplace matrix of the arcs without the row and column of the last vertex, which is
// held at 0: symmetric positive definite for a connected component. Written column by
// column in compressed form (rows ascending, parallel arcs merged), as setFromTriplets
// would store it, without the four triplets per arc and their sort.
Sparse groundedUnitLaplacian(int m, const std::vector<std::pair<int, int>>& arcs) {
    const std::vector<double> weights;
    std::vector<double> degree(m, 0.0);
    for (const auto& [t, h] : arcs) {
        if (t < m) degree[t] += 1;
        if (h < m) degree[h] += 1;
    }
    [[maybe_unused]] auto [start, neighbours, unusedWeights] = neighbourLists(m, arcs, weights);
    Sparse L(m, m);
    GroundedColumns columns(L, neighbours.size());
    for (int j = 0; j < m; ++j) {
        std::sort(neighbours.begin() + start[j], neighbours.begin() + start[j + 1]);
        const int* column = neighbours.data() + start[j];
        columns.write(j, degree[j], start[j + 1] - start[j], [column](int k) { return column[k]; }, [](int) { return 1.0; });
    }
    columns.finish();
    return L;
}

// The grounded matrix of unweighted or weighted arcs. Each builder returns its one matrix by
// name, constructed in place; with both returns in one function the named one was copied,
// a second matrix at the peak of the solve.
Sparse groundedLaplacian(int m, const std::vector<std::pair<int, int>>& arcs, const std::vector<double>& weights) {
    return weights.empty() ? groundedUnitLaplacian(m, arcs) : groundedWeightedLaplacian(m, arcs, weights);
}

// A component whose vertices have on average more than this many arcs is not searched for
// a cheap elimination order: dense comparison sets and random expanders fill a factor
// almost completely, while the conjugate gradients converge on them in a few dozen steps.
constexpr std::size_t directArcsPerVertex = 3;

// Graphs with small separators (chains, ladders, grids, near-planar ones) have narrow
// breadth-first levels, about the square root of their size; expanders reach a large
// share of their vertices within a few levels. The direct method is considered only where
// no level holds more than this many times the square root of the searched vertices.
constexpr double directLevelWidth = 4;

// The elimination order of the direct method is used while its factor holds at most this
// many non-zeros per non-zero of the matrix's lower half, and its elimination at most this
// many operations per such non-zero and per square root of the size (which is how the
// work grows on grids).
constexpr double directFillRatio = 40;
constexpr double directWorkRatio = 16;

// Whether the graph of L is narrow in the sense of directLevelWidth. Vertices with at most
// one neighbour are peeled off first (repeatedly), as elimination takes them without fill:
// what remains is searched breadth-first from its first vertex.
bool narrowLevels(const Sparse& L) {
    const int m = static_cast<int>(L.rows());
    std::vector<int> degree(m);
    for (int j = 0; j < m; ++j) degree[j] = static_cast<int>(L.outerIndexPtr()[j + 1] - L.outerIndexPtr()[j]) - 1;
    std::vector<int> queue;
    for (int j = 0; j < m; ++j) {
        if (degree[j] <= 1) queue.push_back(j);
    }
    for (std::size_t k = 0; k < queue.size(); ++k) {
        for (Sparse::InnerIterator it(L, queue[k]); it; ++it) {
            const int v = static_cast<int>(it.index());
            if (v != queue[k] && degree[v]-- == 2) queue.push_back(v);
        }
    }
    const auto first = std::find_if(degree.begin(), degree.end(), [](int d) { return d > 1; });
    if (first == degree.end()) return true;
    const double widest = directLevelWidth * std::sqrt(static_cast<double>(m - queue.size()));
    std::vector<int> level{static_cast<int>(first - degree.begin())};
    std::vector<char> seen(m, 0);
    seen[level[0]] = 1;
    while (!level.empty()) {
        std::vector<int> next;
        for (int u : level) {
            for (Sparse::InnerIterator it(L, u); it; ++it) {
                const int v = static_cast<int>(it.index());
                if (!seen[v] && degree[v] > 1) {
                    seen[v] = 1;
                    next.push_back(v);
                }
            }
        }
        if (static_cast<double>(next.size()) > widest) return false;
        level = std::move(next);
    }
    return true;
}

using Ordering = Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int>;

// The approximate minimum degree order of the symmetric matrix L, as the permutation that
// takes a vertex to its place in the elimination.
Ordering eliminationOrder(const Sparse& L) {
    Ordering newToOld;
    Eigen::AMDOrdering<int>()(L.selfadjointView<Eigen::Lower>(), newToOld);
    return newToOld.inverse();
}

// Whether the Cholesky factor of L eliminated in `order` stays within the fill and work
// budgets. Its column counts come from the rows' subtrees of the elimination tree, built
// on the way; the walk stops as soon as the non-zeros pass their budget, so the cost is
// bounded by that budget whatever the graph.
bool factorStaysSparse(const Sparse& L, const Ordering& order) {
    const int m = static_cast<int>(L.rows());
    const double lowerNonZeros = 0.5 * static_cast<double>(L.nonZeros() + m);
    const auto fillBudget = static_cast<std::int64_t>(directFillRatio * lowerNonZeros);
    const Eigen::VectorXi& place = order.indices();
    const Ordering newToOld = order.inverse();
    std::vector<int> parent(m), mark(m);
    std::vector<std::int64_t> count(m, 0);
    std::int64_t nonZeros = 0;
    for (int k = 0; k < m; ++k) {
        parent[k] = -1;
        mark[k] = k;
        for (Sparse::InnerIterator it(L, newToOld.indices()(k)); it; ++it) {
            for (int i = place(it.index()); i < k && mark[i] != k; i = parent[i]) {
                if (parent[i] < 0) parent[i] = k;
                mark[i] = k;
                ++count[i];
                if (++nonZeros > fillBudget) return false;
            }
        }
    }
    double work = 0;
    for (std::int64_t c : count) work += static_cast<double>(c) * static_cast<double>(c + 3);
    return work <= directWorkRatio * std::sqrt(static_cast<double>(m)) * lowerNonZeros;
}

// The method for the grounded Laplace matrix L of a component with `arcCount` arcs, and
// the elimination order when it is the direct one.
struct Plan {
    LaplaceMethod method;
    Ordering order;
};

Plan planFor(const Sparse& L, std::size_t arcCount) {
    const auto n = static_cast<std::size_t>(L.rows()) + 1;
    if (arcCount + 1 == n) return {LaplaceMethod::Tree, {}};
    if (arcCount > directArcsPerVertex * n || !narrowLevels(L)) return {LaplaceMethod::Iterative, {}};
    Ordering order = eliminationOrder(L);
    if (!factorStaysSparse(L, order)) return {LaplaceMethod::Iterative, {}};
    return {LaplaceMethod::Direct, std::move(order)};
}

// c - A y, summed in extended precision: the residual that iterative refinement needs to
// gain digits beyond those of the factorisation.
Eigen::VectorXd residual(const Sparse& A, const Eigen::VectorXd& c, const Eigen::VectorXd& y) {
    std::vector<long double> r(c.data(), c.data() + c.size());
    for (Eigen::Index j = 0; j < A.outerSize(); ++j) {
        const long double yj = y(j);
        for (Sparse::InnerIterator it(A, j); it; ++it) r[it.index()] -= it.value() * yj;
    }
    Eigen::VectorXd out(c.size());
    for (Eigen::Index i = 0; i < c.size(); ++i) out(i) = static_cast<double>(r[i]);
    return out;
}

// Steps of iterative refinement after the direct solve. On long chains and ladders
// (condition numbers near the square of the size) the first solution can be off in its
// eighth digit; each step with an extended-precision residual gains about as many digits
// as the factorisation holds, and two bring it to the last digits double precision keeps.
constexpr int refinementSteps = 2;

// The grounded solutions of a solver, and how it ended (the residual is taken later, on the
// whole system).
template <typename Dense>
struct GroundedSolve {
    Dense x;
    LaplaceMethod method = LaplaceMethod::Direct;
    int iterations = 0;
    bool converged = true;
};

// The sparse LDLT factorisation of L eliminated in `order`; failed() when it fails.
class DirectFactor {
public:
    DirectFactor(const Sparse& L, const Ordering& order) : order_(order) {
        permuted_ = L.selfadjointView<Eigen::Lower>().twistedBy(order);
        ldlt_.compute(permuted_);
    }
    bool failed() const { return ldlt_.info() != Eigen::Success; }
    // Every column of B solved and refined; failed() must be false.
    Eigen::MatrixXd solve(const Eigen::MatrixXd& B) const {
        Eigen::MatrixXd X(B.rows(), B.cols());
        for (Eigen::Index j = 0; j < B.cols(); ++j) {
            const Eigen::VectorXd c = order_ * B.col(j);
            Eigen::VectorXd y = ldlt_.solve(c);
            for (int step = 0; step < refinementSteps; ++step) y += ldlt_.solve(residual(permuted_, c, y));
            X.col(j) = order_.inverse() * y;
        }
        return X;
    }

private:
    Ordering order_;
    Sparse permuted_;
    Eigen::SimplicialLDLT<Sparse, Eigen::Lower, Eigen::NaturalOrdering<int>> ldlt_;
};

// The direct factorisation of L in `order` solved for every column of B; not converged (and
// no solution) when the factorisation fails.
GroundedSolve<Eigen::MatrixXd> solveDirectColumns(const DirectFactor& factor, const Eigen::MatrixXd& B) {
    if (factor.failed()) return {Eigen::MatrixXd(), LaplaceMethod::Direct, 0, false};
    return {factor.solve(B), LaplaceMethod::Direct, 0, true};
}

GroundedSolve<Eigen::MatrixXd> solveDirectColumns(const Sparse& L, const Ordering& order, const Eigen::MatrixXd& B) {
    return solveDirectColumns(DirectFactor(L, order), B);
}

// The default caps of the conjugate gradients' steps, with the diagonal and with the
// incomplete Cholesky preconditioner, for a component of n vertices.
int diagonalSteps(const SparseSolveOptions& options) {
    return options.maxIterations > 0 ? options.maxIterations : 500;
}

int choleskySteps(const SparseSolveOptions& options, int n) {
    return options.maxIterations > 0 ? options.maxIterations : std::max(1000, 10 * n);
}

// A sparse product is shared out to the threads from this many non-zeros (times columns) on.
// Each shared product costs a fork and a barrier; below this the barriers cost more than the
// product saves (and far more on a loaded machine, where a waiting thread spins). The rows'
// sums are the same either way.
constexpr Eigen::Index sharedProductNonZeros = 200000;

// Eigen shares its products from 20,000 non-zeros on: smaller systems than
// sharedProductNonZeros are solved on this thread while the object lives.
class SolverThreads {
public:
    explicit SolverThreads(Eigen::Index nonZeros) : saved_(Eigen::nbThreads()) {
        if (nonZeros < sharedProductNonZeros) Eigen::setNbThreads(1);
    }
    ~SolverThreads() { Eigen::setNbThreads(saved_); }
    SolverThreads(const SolverThreads&) = delete;
    SolverThreads& operator=(const SolverThreads&) = delete;

private:
    int saved_;
};

// Conjugate gradients for every column of B (a vector or a matrix): the preconditioner is
// computed once per thread. The columns of a system too small to share its products out are
// shared out to the threads instead, each with a solver of its own (a solver keeps the state
// of its last solve); each column's solution is the same on any thread. Not converged when a
// column does not converge within maxIterations (the columns after it are then left
// unsolved); the iterations are the most any column took.
template <typename Preconditioner, typename Dense>
GroundedSolve<Dense> conjugateGradient(const Sparse& L, const Dense& B, double tolerance, int maxIterations) {
    const SolverThreads threads(L.nonZeros());
    GroundedSolve<Dense> out;
    out.method = LaplaceMethod::Iterative;
    out.x.resize(B.rows(), B.cols());
    const Eigen::Index columns = B.cols();
    const bool byColumns = columns > 1 && L.nonZeros() < sharedProductNonZeros;
    const auto parts = static_cast<std::ptrdiff_t>(byColumns ? std::min<Eigen::Index>(static_cast<Eigen::Index>(threadCount()), columns) : 1);
    std::vector<char> converged(static_cast<std::size_t>(parts), 1);
    std::vector<int> steps(static_cast<std::size_t>(parts), 0);
    forEachIndex(parts, parts > 1, [&](std::ptrdiff_t part) {
        Eigen::ConjugateGradient<Sparse, Eigen::Lower | Eigen::Upper, Preconditioner> cg;
        cg.setTolerance(tolerance);
        cg.setMaxIterations(maxIterations);
        cg.compute(L);
        const auto at = static_cast<std::size_t>(part);
        for (Eigen::Index j = part; j < columns; j += parts) {
            out.x.col(j) = cg.solve(B.col(j));
            steps[at] = std::max(steps[at], static_cast<int>(cg.iterations()));
            if (cg.info() != Eigen::Success) {
                converged[at] = 0;
                return;
            }
        }
    });
    out.converged = std::find(converged.begin(), converged.end(), 0) == converged.end();
    out.iterations = *std::max_element(steps.begin(), steps.end());
    return out;
}

// Well-connected components (many arcs per vertex, as in dense comparison sets) converge
// in a few dozen steps with the cheap diagonal preconditioner; sparse, long-stretched
// ones need the incomplete Cholesky factor. The diagonal one is tried first where it
// suits, with the other as fallback; the iterations of both count.
template <typename Dense>
GroundedSolve<Dense> solveIterative(const Sparse& L, std::size_t arcCount, const Dense& B,
                                           const SparseSolveOptions& options) {
    const int n = static_cast<int>(L.rows()) + 1;
    const bool wellConnected = options.diagonalFirst || arcCount >= 2 * static_cast<std::size_t>(n);
    int diagonalIterations = 0;
    if (wellConnected) {
        GroundedSolve<Dense> diagonal =
            conjugateGradient<Eigen::DiagonalPreconditioner<double>>(L, B, options.tolerance, diagonalSteps(options));
        if (diagonal.converged) return diagonal;
        diagonalIterations = diagonal.iterations;
    }
    GroundedSolve<Dense> cholesky =
        conjugateGradient<Eigen::IncompleteCholesky<double>>(L, B, options.tolerance, choleskySteps(options, n));
    cholesky.iterations += diagonalIterations;
    return cholesky;
}

// The direct solve, or the conjugate gradients where its factorisation fails.
GroundedSolve<Eigen::VectorXd> solveDirect(const Sparse& L, std::size_t arcCount, const Ordering& order,
                                           const Eigen::VectorXd& b, const SparseSolveOptions& options) {
    GroundedSolve<Eigen::MatrixXd> direct = solveDirectColumns(L, order, b);
    if (!direct.converged) return solveIterative(L, arcCount, b, options);
    return {direct.x.col(0), LaplaceMethod::Direct, 0, true};
}

Eigen::VectorXd centred(Eigen::VectorXd X) {
    X.array() -= X.mean();
    return X;
}

// ||L x - b|| / ||b|| on the whole system of m + 1 vertices, from its matrix grounded at the
// last vertex (L: that vertex's row and column left out). The whole matrix maps x as it maps
// y = x - x_m (its rows sum to 0): the first m rows of the product are L y's and the last is
// minus their sum (so do its columns). One sparse product instead of a pass scattering into
// both ends of every arc.
double groundedResidual(const Sparse& L, const Eigen::Ref<const Eigen::VectorXd>& x,
                        const Eigen::Ref<const Eigen::VectorXd>& b) {
    const Eigen::Index m = L.rows();
    const Eigen::VectorXd y = x.head(m).array() - x(m);
    Eigen::VectorXd r(m + 1);
    r.head(m) = L * y;
    r(m) = -r.head(m).sum();
    r -= b;
    return relativeNorm(r, b);
}

// The solution of the system grounded at the last vertex (held at 0) by the planned method,
// centred, and its outcome on the whole system.
LaplaceSolution solveGrounded(const Sparse& L, const std::vector<std::pair<int, int>>& arcs, const Plan& plan,
                              const Eigen::VectorXd& b, const SparseSolveOptions& options) {
    const Eigen::Index m = L.rows();
    const GroundedSolve<Eigen::VectorXd> grounded =
        plan.method == LaplaceMethod::Direct ? solveDirect(L, arcs.size(), plan.order, b.head(m), options)
                                             : solveIterative<Eigen::VectorXd>(L, arcs.size(), b.head(m), options);
    Eigen::VectorXd X = Eigen::VectorXd::Zero(m + 1);
    X.head(m) = grounded.x;
    LaplaceSolution solution{centred(std::move(X)), {}};
    solution.outcome.method = grounded.method;
    solution.outcome.iterations = grounded.iterations;
    solution.outcome.converged = grounded.converged;
    solution.outcome.residual = groundedResidual(L, solution.x, b);
    return solution;
}

// The outcome of a tree's exact solve.
SolveOutcome treeOutcome(const std::vector<std::pair<int, int>>& arcs, const std::vector<double>& weights,
                         const Eigen::VectorXd& x, const Eigen::VectorXd& b) {
    return {LaplaceMethod::Tree, 0, laplaceResidual(arcs, weights, x, b), true};
}

const std::vector<double> kUnweighted;

// The outcome of every column of X solved for B, as one, residualOf(x, b) giving a column's
// relative residual. The columns' residuals are taken
// side by side on the threads when there is enough work to share (each its own pass over
// the arcs), then folded in column order, so the outcome is the same on any thread count.
template <typename Residual>
SolveOutcome columnsOutcome(SolveOutcome outcome, std::size_t arcCount, const Eigen::MatrixXd& X,
                            const Eigen::MatrixXd& B, const Residual& residualOf) {
    std::vector<double> residuals(static_cast<std::size_t>(B.cols()));
    const bool parallel = static_cast<double>(arcCount) * static_cast<double>(B.cols()) >= 200000;
    forEachIndex(B.cols(), parallel, [&](std::ptrdiff_t j) {
        residuals[static_cast<std::size_t>(j)] = residualOf(X.col(j), B.col(j));
    });
    for (Eigen::Index j = 0; j < B.cols(); ++j) {
        SolveOutcome column = outcome;
        column.residual = residuals[static_cast<std::size_t>(j)];
        outcome = j == 0 ? column : worseOf(outcome, column);
    }
    return outcome;
}

using RowMajorMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Rows first .. end of Q = L P (see multiplyColumns) for P with k columns; K is k when it is
// known at compile time (the inner loop then unrolled), 0 otherwise. With Unit, every entry
// off the diagonal is -1 and only the diagonal's values are read: value * in is then exactly
// -in, and out + (-in) exactly out - in, so the sums are those of the general loop.
template <int K, bool Unit>
void multiplyRows(const Sparse& L, const double* diagonal, const double* p, double* q, Eigen::Index k,
                  Eigen::Index first, Eigen::Index end) {
    const int* outer = L.outerIndexPtr();
    const int* inner = L.innerIndexPtr();
    const double* values = L.valuePtr();
    const Eigen::Index columns = K > 0 ? K : k;
    for (Eigen::Index i = first; i < end; ++i) {
        double* out = q + i * columns;
        std::fill(out, out + columns, 0.0);
        for (int at = outer[i]; at < outer[i + 1]; ++at) {
            const double* in = p + static_cast<Eigen::Index>(inner[at]) * columns;
            if (Unit && inner[at] != i) {
                for (Eigen::Index c = 0; c < columns; ++c) out[c] -= in[c];
                continue;
            }
            const double value = Unit ? diagonal[i] : values[at];
            for (Eigen::Index c = 0; c < columns; ++c) out[c] += value * in[c];
        }
    }
}

template <bool Unit>
void multiplyBlock(const Sparse& L, const double* diagonal, const RowMajorMatrix& P, RowMajorMatrix& Q,
                   Eigen::Index first, Eigen::Index end) {
    const Eigen::Index k = P.cols();
    switch (k) {
        case 1: return multiplyRows<1, Unit>(L, diagonal, P.data(), Q.data(), k, first, end);
        case 2: return multiplyRows<2, Unit>(L, diagonal, P.data(), Q.data(), k, first, end);
        case 3: return multiplyRows<3, Unit>(L, diagonal, P.data(), Q.data(), k, first, end);
        case 4: return multiplyRows<4, Unit>(L, diagonal, P.data(), Q.data(), k, first, end);
        case 5: return multiplyRows<5, Unit>(L, diagonal, P.data(), Q.data(), k, first, end);
        case 8: return multiplyRows<8, Unit>(L, diagonal, P.data(), Q.data(), k, first, end);
        case 16: return multiplyRows<16, Unit>(L, diagonal, P.data(), Q.data(), k, first, end);
        case 32: return multiplyRows<32, Unit>(L, diagonal, P.data(), Q.data(), k, first, end);
        default: return multiplyRows<0, Unit>(L, diagonal, P.data(), Q.data(), k, first, end);
    }
}

// Whether every entry of L off its diagonal is -1 (no two arcs join the same pair).
bool unitOffDiagonal(const Sparse& L) {
    for (Eigen::Index j = 0; j < L.outerSize(); ++j) {
        for (Sparse::InnerIterator it(L, j); it; ++it) {
            if (it.row() != j && it.value() != -1.0) return false;
        }
    }
    return true;
}

// Q = L P for the Laplace matrix L, stored whole (its column i is its row i), and P stored row
// by row: one pass over L serves every column of P. Each entry is summed along the row in
// order, as Eigen's product of one vector sums it. Blocks of rows go to the threads where the
// product is large enough to share. `diagonal` is L's diagonal when `unit` (see multiplyRows).
void multiplyColumns(const Sparse& L, bool unit, const Eigen::VectorXd& diagonal, const RowMajorMatrix& P,
                     RowMajorMatrix& Q) {
    constexpr Eigen::Index rowsPerBlock = 4096;
    const Eigen::Index rows = L.rows();
    const Eigen::Index blocks = (rows + rowsPerBlock - 1) / rowsPerBlock;
    forEachIndex(blocks, L.nonZeros() * P.cols() > sharedProductNonZeros, [&](std::ptrdiff_t block) {
        const Eigen::Index first = block * rowsPerBlock;
        const Eigen::Index end = std::min(rows, first + rowsPerBlock);
        if (unit) return multiplyBlock<true>(L, diagonal.data(), P, Q, first, end);
        multiplyBlock<false>(L, diagonal.data(), P, Q, first, end);
    });
}

// One column's diagonally preconditioned conjugate gradients, step for step those of Eigen's
// ConjugateGradient (the same products, sums and stopping test at the tolerance's relative
// residual), so that the column's solution is the one a single right-hand side gets, bit for bit.
struct GradientColumn {
    Eigen::VectorXd x, residual, p;
    double rhsNorm2 = 0;
    double threshold = 0;
    double residualNorm2 = 0;
    double absNew = 0;
    int steps = 0;
    bool running = false;
};

GradientColumn startColumn(const Eigen::VectorXd& b, const Eigen::VectorXd& inverseDiagonal, double tolerance) {
    GradientColumn g;
    g.x = Eigen::VectorXd::Zero(b.size());
    g.residual = b;
    g.rhsNorm2 = b.squaredNorm();
    if (g.rhsNorm2 == 0) return g;
    g.threshold = std::max(tolerance * tolerance * g.rhsNorm2, std::numeric_limits<double>::min());
    g.residualNorm2 = g.residual.squaredNorm();
    if (g.residualNorm2 < g.threshold) return g;
    g.p = inverseDiagonal.cwiseProduct(g.residual);
    g.absNew = g.residual.dot(g.p);
    g.running = true;
    return g;
}

// One step, given tmp = L p.
void stepColumn(GradientColumn& g, const Eigen::VectorXd& tmp, const Eigen::VectorXd& inverseDiagonal) {
    ++g.steps;
    const double alpha = g.absNew / g.p.dot(tmp);
    g.x += alpha * g.p;
    g.residual -= alpha * tmp;
    g.residualNorm2 = g.residual.squaredNorm();
    if (g.residualNorm2 < g.threshold) {
        g.running = false;
        return;
    }
    const Eigen::VectorXd z = inverseDiagonal.cwiseProduct(g.residual);
    const double absOld = g.absNew;
    g.absNew = g.residual.dot(z);
    const double beta = g.absNew / absOld;
    g.p = z + beta * g.p;
}

bool converged(const GradientColumn& g, double tolerance) {
    return g.rhsNorm2 == 0 || std::sqrt(g.residualNorm2 / g.rhsNorm2) <= tolerance;
}

// The diagonally preconditioned conjugate gradients of every column of B, run side by side:
// one pass over L per step multiplies the directions of all columns. Each column stops
// where it would stop alone, or after maxIterations steps.
std::vector<GradientColumn> conjugateGradientColumns(const Sparse& L, const Eigen::MatrixXd& B, double tolerance,
                                                     int maxIterations) {
    const Eigen::VectorXd diagonal = L.diagonal();
    const Eigen::VectorXd inverseDiagonal = diagonal.cwiseInverse();
    const bool unit = unitOffDiagonal(L);
    std::vector<GradientColumn> columns;
    for (Eigen::Index j = 0; j < B.cols(); ++j) columns.push_back(startColumn(B.col(j), inverseDiagonal, tolerance));
    RowMajorMatrix P = RowMajorMatrix::Zero(B.rows(), B.cols());
    RowMajorMatrix Q(B.rows(), B.cols());
    auto running = [&columns] {
        return std::any_of(columns.begin(), columns.end(), [](const GradientColumn& g) { return g.running; });
    };
    for (int step = 0; step < maxIterations && running(); ++step) {
        for (Eigen::Index j = 0; j < B.cols(); ++j) {
            if (columns[j].running) P.col(j) = columns[j].p;
        }
        multiplyColumns(L, unit, diagonal, P, Q);
        for (Eigen::Index j = 0; j < B.cols(); ++j) {
            if (columns[j].running) stepColumn(columns[j], Q.col(j), inverseDiagonal);
        }
    }
    return columns;
}

// The diagonally preconditioned conjugate gradients' solutions of a set of columns, with
// each column's steps and whether it converged.
struct DiagonalColumns {
    Eigen::MatrixXd x;
    std::vector<int> steps;
    std::vector<char> converged;
};

DiagonalColumns diagonalColumns(const Sparse& L, const Eigen::MatrixXd& B, double tolerance, int maxIterations) {
    const std::vector<GradientColumn> columns = conjugateGradientColumns(L, B, tolerance, maxIterations);
    DiagonalColumns out{Eigen::MatrixXd(B.rows(), B.cols()), {}, {}};
    for (Eigen::Index j = 0; j < B.cols(); ++j) {
        const GradientColumn& g = columns[static_cast<std::size_t>(j)];
        out.x.col(j) = g.x;
        out.steps.push_back(g.steps);
        out.converged.push_back(converged(g, tolerance) ? 1 : 0);
    }
    return out;
}

// Calls pass(first, end, sums) for the rows [first, end) of each chunk of `rows`, `sums`
// being the chunk's own k partial sums, and returns the sums folded in chunk order: the
// chunks go to the threads when there is enough work to share, and the result is the same
// on any thread count.
template <typename Pass>
std::vector<double> chunkedSums(Eigen::Index rows, Eigen::Index k, bool parallel, const Pass& pass) {
    constexpr Eigen::Index rowsPerChunk = 1024;
    const Eigen::Index chunks = (rows + rowsPerChunk - 1) / rowsPerChunk;
    std::vector<double> partial(static_cast<std::size_t>(chunks * k), 0.0);
    forEachIndex(chunks, parallel, [&](std::ptrdiff_t chunk) {
        const Eigen::Index first = chunk * rowsPerChunk;
        pass(first, std::min(rows, first + rowsPerChunk), partial.data() + chunk * k);
    });
    std::vector<double> sums(static_cast<std::size_t>(k), 0.0);
    for (Eigen::Index chunk = 0; chunk < chunks; ++chunk) {
        for (Eigen::Index c = 0; c < k; ++c) sums[static_cast<std::size_t>(c)] += partial[static_cast<std::size_t>(chunk * k + c)];
    }
    return sums;
}

// The conjugate gradients of every column of B at once with the diagonal preconditioner, the
// columns side by side in row-major blocks: one pass over L and a few over the block per
// step serve every column, with no copy between a column and the block. Each column stops at
// its own relative residual `tolerance` (the recursive one, as Eigen's test), or after
// maxIterations steps. The same method as conjugateGradientColumns, but its sums run over the
// rows in another order, so a column's solution is not a single solve's bit for bit; they are
// folded in a fixed order, the same on any thread count.
DiagonalColumns blockGradientColumns(const Sparse& L, const Eigen::MatrixXd& B, double tolerance, int maxIterations) {
    const Eigen::Index m = B.rows();
    const Eigen::Index k = B.cols();
    const Eigen::VectorXd diagonal = L.diagonal();
    const Eigen::VectorXd inverse = diagonal.cwiseInverse();
    const bool unit = unitOffDiagonal(L);
    const bool parallel = m * k >= sharedProductNonZeros;
    RowMajorMatrix X = RowMajorMatrix::Zero(m, k);
    RowMajorMatrix R = B;
    RowMajorMatrix P(m, k);
    RowMajorMatrix Q(m, k);
    const auto columns = static_cast<std::size_t>(k);
    std::vector<double> alpha(columns, 0), beta(columns, 0);
    std::vector<char> running(columns, 0);
    // The first direction z = D^-1 r, with r.r and r.z.
    std::vector<double> sums = chunkedSums(m, 2 * k, parallel, [&](Eigen::Index first, Eigen::Index end, double* out) {
        for (Eigen::Index i = first; i < end; ++i) {
            for (Eigen::Index c = 0; c < k; ++c) {
                const double r = R(i, c);
                const double z = inverse[i] * r;
                P(i, c) = z;
                out[c] += r * r;
                out[k + c] += r * z;
            }
        }
    });
    const std::vector<double> rhs(sums.begin(), sums.begin() + k);
    std::vector<double> rz(sums.begin() + k, sums.end());
    std::vector<double> threshold(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        threshold[c] = std::max(tolerance * tolerance * rhs[c], std::numeric_limits<double>::min());
        running[c] = rhs[c] > 0 && rhs[c] >= threshold[c];
    }
    std::vector<double> rr = rhs;
    DiagonalColumns out{Eigen::MatrixXd(), std::vector<int>(columns, 0), std::vector<char>(columns, 0)};
    auto anyRunning = [&running] { return std::find(running.begin(), running.end(), 1) != running.end(); };
    for (int step = 0; step < maxIterations && anyRunning(); ++step) {
        // Q = L P and p.q, chunk by chunk while the chunk's rows of Q are at hand.
        const bool shared = L.nonZeros() * k > sharedProductNonZeros;
        const std::vector<double> pq = chunkedSums(m, k, shared, [&](Eigen::Index first, Eigen::Index end, double* out) {
            if (unit) multiplyBlock<true>(L, diagonal.data(), P, Q, first, end);
            else multiplyBlock<false>(L, diagonal.data(), P, Q, first, end);
            for (Eigen::Index i = first; i < end; ++i) {
                const double* p = P.data() + i * k;
                const double* q = Q.data() + i * k;
                for (Eigen::Index c = 0; c < k; ++c) out[c] += p[c] * q[c];
            }
        });
        for (std::size_t c = 0; c < columns; ++c) alpha[c] = running[c] ? rz[c] / pq[c] : 0;
        sums = chunkedSums(m, 2 * k, parallel, [&](Eigen::Index first, Eigen::Index end, double* out) {
            for (Eigen::Index i = first; i < end; ++i) {
                double* x = X.data() + i * k;
                double* r = R.data() + i * k;
                const double* p = P.data() + i * k;
                const double* q = Q.data() + i * k;
                for (Eigen::Index c = 0; c < k; ++c) {
                    x[c] += alpha[static_cast<std::size_t>(c)] * p[c];
                    r[c] -= alpha[static_cast<std::size_t>(c)] * q[c];
                    out[c] += r[c] * r[c];
                    out[k + c] += r[c] * inverse[i] * r[c];
                }
            }
        });
        for (std::size_t c = 0; c < columns; ++c) {
            beta[c] = 0;
            if (!running[c]) continue;
            ++out.steps[c];
            rr[c] = sums[c];
            if (rr[c] < threshold[c]) {
                running[c] = 0;
                continue;
            }
            beta[c] = sums[columns + c] / rz[c];
            rz[c] = sums[columns + c];
        }
        chunkedSums(m, 0, parallel, [&](Eigen::Index first, Eigen::Index end, double*) {
            for (Eigen::Index i = first; i < end; ++i) {
                double* p = P.data() + i * k;
                const double* r = R.data() + i * k;
                for (Eigen::Index c = 0; c < k; ++c) {
                    p[c] = running[static_cast<std::size_t>(c)] ? inverse[i] * r[c] + beta[static_cast<std::size_t>(c)] * p[c] : 0;
                }
            }
        });
    }
    for (std::size_t c = 0; c < columns; ++c) out.converged[c] = rhs[c] == 0 || std::sqrt(rr[c] / rhs[c]) <= tolerance;
    out.x = X;
    return out;
}

using CholeskyGradients = Eigen::ConjugateGradient<Sparse, Eigen::Lower | Eigen::Upper, Eigen::IncompleteCholesky<double>>;

// solveIterative for every column of B, each preconditioner computed once (the incomplete
// Cholesky one at its first use, into `cholesky`, where it stays for later calls): every
// column gets the solution it would get alone, or with `block` the solution of
// blockGradientColumns where the diagonal preconditioner converges.
GroundedSolve<Eigen::MatrixXd> solveIterativeColumns(const Sparse& L, std::size_t arcCount, const Eigen::MatrixXd& B,
                                                     const SparseSolveOptions& options,
                                                     std::unique_ptr<CholeskyGradients>& cholesky, bool block = false) {
    const int n = static_cast<int>(L.rows()) + 1;
    const bool wellConnected = arcCount >= 2 * static_cast<std::size_t>(n);
    DiagonalColumns diagonal;
    if (wellConnected) {
        diagonal = block ? blockGradientColumns(L, B, options.tolerance, diagonalSteps(options))
                         : diagonalColumns(L, B, options.tolerance, diagonalSteps(options));
    }
    GroundedSolve<Eigen::MatrixXd> out{Eigen::MatrixXd(B.rows(), B.cols()), LaplaceMethod::Iterative, 0, true};
    for (Eigen::Index j = 0; j < B.cols(); ++j) {
        const auto at = static_cast<std::size_t>(j);
        const int diagonalSteps = wellConnected ? diagonal.steps[at] : 0;
        if (wellConnected && diagonal.converged[at]) {
            out.x.col(j) = diagonal.x.col(j);
            out.iterations = std::max(out.iterations, diagonalSteps);
            continue;
        }
        if (!cholesky) {
            cholesky = std::make_unique<CholeskyGradients>();
            cholesky->compute(L);
        }
        cholesky->setTolerance(options.tolerance);
        cholesky->setMaxIterations(choleskySteps(options, n));
        out.x.col(j) = Eigen::VectorXd(cholesky->solve(Eigen::VectorXd(B.col(j))));
        out.iterations = std::max(out.iterations, diagonalSteps + static_cast<int>(cholesky->iterations()));
        if (cholesky->info() != Eigen::Success) out.converged = false;
    }
    return out;
}

}  // namespace

LaplaceMethod laplaceMethodFor(int n, const std::vector<std::pair<int, int>>& arcs) {
    if (static_cast<int>(arcs.size()) == n - 1) return LaplaceMethod::Tree;
    return planFor(groundedLaplacian(n - 1, arcs, kUnweighted), arcs.size()).method;
}

LaplaceSolution solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b,
                                   const SparseSolveOptions& options) {
    return solveSparseLaplace(n, arcs, kUnweighted, b, options);
}

LaplaceSolution solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs,
                                   const std::vector<double>& weights, const Eigen::VectorXd& b,
                                   const SparseSolveOptions& options) {
    if (static_cast<int>(arcs.size()) == n - 1) {
        Eigen::VectorXd x = centred(solveTree(n, arcs, weights, b));
        const SolveOutcome outcome = treeOutcome(arcs, weights, x, b);
        return {std::move(x), outcome};
    }
    const Sparse L = groundedLaplacian(n - 1, arcs, weights);
    return solveGrounded(L, arcs, planFor(L, arcs.size()), b, options);
}

LaplaceSolution solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b,
                                   LaplaceMethod method, const SparseSolveOptions& options) {
    if (method == LaplaceMethod::Tree) {
        Eigen::VectorXd x = centred(solveTree(n, arcs, kUnweighted, b));
        const SolveOutcome outcome = treeOutcome(arcs, kUnweighted, x, b);
        return {std::move(x), outcome};
    }
    const Sparse L = groundedLaplacian(n - 1, arcs, kUnweighted);
    Plan plan{method, method == LaplaceMethod::Direct ? eliminationOrder(L) : Ordering()};
    return solveGrounded(L, arcs, plan, b, options);
}

LaplaceColumns solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::MatrixXd& B,
                                  const SparseSolveOptions& options) {
    Eigen::MatrixXd X = Eigen::MatrixXd::Zero(n, B.cols());
    SolveOutcome outcome{LaplaceMethod::Tree, 0, 0, true};
    Sparse L;  // the grounded matrix, when the component is not a tree
    if (static_cast<int>(arcs.size()) == n - 1) {
        for (Eigen::Index j = 0; j < B.cols(); ++j) X.col(j) = solveTree(n, arcs, kUnweighted, B.col(j));
    } else {
        const int m = n - 1;
        L = groundedLaplacian(m, arcs, kUnweighted);
        const Eigen::MatrixXd grounded = B.topRows(m);
        const GroundedSolve<Eigen::MatrixXd> solved = solveIterative(L, arcs.size(), grounded, options);
        X.topRows(m) = solved.x;
        outcome = {LaplaceMethod::Iterative, solved.iterations, 0, solved.converged};
    }
    X.rowwise() -= X.colwise().mean();
    if (L.rows() > 0) {
        outcome = columnsOutcome(outcome, arcs.size(), X, B, [&L](const auto& x, const auto& b) { return groundedResidual(L, x, b); });
    } else {
        outcome = columnsOutcome(outcome, arcs.size(), X, B, [&arcs](const auto& x, const auto& b) { return laplaceResidual(arcs, x, b); });
    }
    return {std::move(X), outcome};
}

LaplaceColumns solveSparseLaplaceColumns(int n, const std::vector<std::pair<int, int>>& arcs,
                                         const Eigen::MatrixXd& B, const SparseSolveOptions& options) {
    return PreparedLaplace(n, arcs).solve(B, options);
}

LaplaceColumns solveSparseLaplaceColumns(int n, const std::vector<std::pair<int, int>>& arcs,
                                         const std::vector<double>& weights, const Eigen::MatrixXd& B,
                                         const SparseSolveOptions& options) {
    return PreparedLaplace(n, arcs, &weights).solve(B, options);
}

// The grounded matrix and the plan, and the factors computed at their first use.
struct PreparedLaplace::State {
    int n = 0;
    const std::vector<std::pair<int, int>>* arcs = nullptr;
    const std::vector<double>* weights = &kUnweighted;  // by arc; empty: every arc weighs 1
    Sparse L;                                          // empty for a tree
    Plan plan{LaplaceMethod::Tree, {}};
    std::unique_ptr<DirectFactor> direct;
    std::unique_ptr<CholeskyGradients> cholesky;
};

PreparedLaplace::PreparedLaplace(int n, const std::vector<std::pair<int, int>>& arcs,
                                 const std::vector<double>* weights)
    : state_(std::make_unique<State>()) {
    state_->n = n;
    state_->arcs = &arcs;
    if (weights != nullptr) state_->weights = weights;
    if (static_cast<int>(arcs.size()) == n - 1) return;
    state_->L = groundedLaplacian(n - 1, arcs, *state_->weights);
    state_->plan = planFor(state_->L, arcs.size());
}

PreparedLaplace::~PreparedLaplace() = default;

LaplaceMethod PreparedLaplace::method() const { return state_->plan.method; }

LaplaceColumns PreparedLaplace::solve(const Eigen::MatrixXd& B, const SparseSolveOptions& options) {
    return solveColumns(B, options, false);
}

LaplaceColumns PreparedLaplace::solveBlock(const Eigen::MatrixXd& B, const SparseSolveOptions& options) {
    return solveColumns(B, options, true);
}

LaplaceColumns PreparedLaplace::solveColumns(const Eigen::MatrixXd& B, const SparseSolveOptions& options, bool block) {
    State& s = *state_;
    const std::vector<std::pair<int, int>>& arcs = *s.arcs;
    const std::vector<double>& weights = *s.weights;
    Eigen::MatrixXd X = Eigen::MatrixXd::Zero(s.n, B.cols());
    SolveOutcome outcome{LaplaceMethod::Tree, 0, 0, true};
    const bool tree = s.plan.method == LaplaceMethod::Tree;
    if (tree) {
        for (Eigen::Index j = 0; j < B.cols(); ++j) X.col(j) = solveTree(s.n, arcs, weights, B.col(j));
    } else if (B.cols() > 0) {
        const int m = s.n - 1;
        GroundedSolve<Eigen::MatrixXd> solved;
        if (s.plan.method == LaplaceMethod::Direct) {
            if (!s.direct) s.direct = std::make_unique<DirectFactor>(s.L, s.plan.order);
            solved = solveDirectColumns(*s.direct, B.topRows(m));
        }
        if (s.plan.method != LaplaceMethod::Direct || !solved.converged) {
            solved = solveIterativeColumns(s.L, arcs.size(), B.topRows(m), options, s.cholesky, block);
        }
        X.topRows(m) = solved.x;
        outcome = {solved.method, solved.iterations, 0, solved.converged};
    }
    for (Eigen::Index j = 0; j < X.cols(); ++j) X.col(j) = centred(X.col(j));
    if (!tree) {
        const Sparse& L = s.L;
        outcome = columnsOutcome(outcome, arcs.size(), X, B, [&L](const auto& x, const auto& b) { return groundedResidual(L, x, b); });
    } else {
        outcome = columnsOutcome(outcome, arcs.size(), X, B,
                                 [&arcs, &weights](const auto& x, const auto& b) { return laplaceResidual(arcs, weights, x, b); });
    }
    return {std::move(X), outcome};
}

LaplaceSolution solveDenseLaplace(const Eigen::MatrixXd& L, const Eigen::VectorXd& b) {
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(L);
    LaplaceSolution solution{ldlt.solve(b), {LaplaceMethod::Dense, 0, 0, ldlt.info() == Eigen::Success}};
    solution.x.array() -= solution.x.mean();
    solution.outcome.residual = relativeNorm(L * solution.x - b, b);
    return solution;
}

LaplaceColumns solveDenseLaplace(const Eigen::MatrixXd& L, const Eigen::MatrixXd& B) {
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(L);
    LaplaceColumns solution{ldlt.solve(B), {LaplaceMethod::Dense, 0, 0, ldlt.info() == Eigen::Success}};
    solution.X.rowwise() -= solution.X.colwise().mean();
    const Eigen::MatrixXd R = L * solution.X - B;
    for (Eigen::Index j = 0; j < B.cols(); ++j) {
        SolveOutcome column = solution.outcome;
        column.residual = relativeNorm(R.col(j), B.col(j));
        solution.outcome = worseOf(solution.outcome, column);
    }
    return solution;
}

Eigen::VectorXd laplaceResidualVector(const std::vector<std::pair<int, int>>& arcs,
                                      const Eigen::Ref<const Eigen::VectorXd>& x,
                                      const Eigen::Ref<const Eigen::VectorXd>& b, const std::vector<double>& weights) {
    Eigen::VectorXd r = b;
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const auto [t, h] = arcs[e];
        const double d = weights.empty() ? x(t) - x(h) : weights[e] * (x(t) - x(h));
        r(t) -= d;
        r(h) += d;
    }
    return r;
}

double laplaceResidual(const std::vector<std::pair<int, int>>& arcs, const Eigen::Ref<const Eigen::VectorXd>& x,
                       const Eigen::Ref<const Eigen::VectorXd>& b) {
    return laplaceResidual(arcs, kUnweighted, x, b);
}

double laplaceResidual(const std::vector<std::pair<int, int>>& arcs, const std::vector<double>& weights,
                       const Eigen::Ref<const Eigen::VectorXd>& x, const Eigen::Ref<const Eigen::VectorXd>& b) {
    Eigen::VectorXd r = -b;
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const auto [t, h] = arcs[e];
        const double d = weights.empty() ? x(t) - x(h) : weights[e] * (x(t) - x(h));
        r(t) += d;
        r(h) -= d;
    }
    return relativeNorm(r, b);
}
