#include "flow/Uncertainty.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <unordered_map>
#include <utility>

#include <Eigen/Dense>
#include <boost/math/distributions/students_t.hpp>

#include "flow/Judgements.h"
#include "flow/sparseLaplace.h"
#include "text/Threads.h"

namespace {

// What the figures need of the pseudo-inverse P of the component's Laplace matrix, by vertex:
// P_ii, the variance factor (e_i - w)^T P (e_i - w) of the log weight, and by rank r the
// effective resistance between the vertices ranked r and r + 1.
struct Spread {
    Eigen::VectorXd diag;
    Eigen::VectorXd weightVar;
    Eigen::VectorXd nextResistance;
    std::size_t exactRanks = 0;  // the vertices ranked below this have exact figures
    bool converged = true;       // every solve reached its tolerance
};

// The vertices by potential, highest first; ties by lower index.
std::vector<int> rankOrder(const std::vector<double>& x) {
    std::vector<int> order(x.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&x](int a, int b) { return x[a] > x[b]; });
    return order;
}

// base^x normalised over the component, as the flow makes its weights.
Eigen::VectorXd weightsOf(const std::vector<double>& x, double base) {
    const double largest = x.empty() ? 0 : *std::max_element(x.begin(), x.end());
    Eigen::VectorXd w(static_cast<Eigen::Index>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) w[static_cast<Eigen::Index>(i)] = std::pow(base, x[i] - largest);
    return w / w.sum();
}

std::vector<double> degrees(const ComponentArcs& arcs) {
    std::vector<double> d(static_cast<std::size_t>(arcs.n), 0);
    for (std::size_t e = 0; e < arcs.tails.size(); ++e) {
        d[static_cast<std::size_t>(arcs.tails[e])] += arcs.weight(e);
        d[static_cast<std::size_t>(arcs.heads[e])] += arcs.weight(e);
    }
    return d;
}

// The inverse of the lower triangle of C (a Cholesky factor), lower triangular too: column
// block j0 .. j0 + b of the inverse is C(j0:, j0:)^-1 times the identity's columns there, a
// triangular solve of the trailing size only (n^3 / 3 in all instead of n^3 for the whole
// identity). The blocks, fixed whatever the thread count, go to the threads.
Eigen::MatrixXd lowerInverse(const Eigen::MatrixXd& C) {
    const Eigen::Index n = C.rows();
    constexpr Eigen::Index width = 64;
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(n, n);
    const Eigen::Index blocks = (n + width - 1) / width;
    forEachIndex(blocks, n >= 256, [&](std::ptrdiff_t block) {
        const Eigen::Index first = block * width;
        const Eigen::Index count = std::min(width, n - first);
        auto part = M.block(first, first, n - first, count);
        part.topRows(count).setIdentity();
        C.bottomRightCorner(n - first, n - first).triangularView<Eigen::Lower>().solveInPlace(part);
    });
    return M;
}

// Every figure exact: P = (L + 11^T/n)^-1 - 11^T/n. With A = L + 11^T/n = C C^T (Cholesky) and
// M = C^-1, A^-1 = M^T M: P_ij = M_i . M_j - 1/n (columns of M), and only the entries the
// figures read are formed, at about half the cost of the whole inverse.
// A = L + 11^T/n for the component's (weighted) Laplace matrix L: positive definite, its inverse
// an inverse of L on the space of mean 0.
Eigen::MatrixXd shiftedLaplacian(const ComponentArcs& arcs) {
    const Eigen::Index n = arcs.n;
    Eigen::MatrixXd A = Eigen::MatrixXd::Constant(n, n, 1.0 / static_cast<double>(n));
    for (std::size_t e = 0; e < arcs.tails.size(); ++e) {
        const int t = arcs.tails[e];
        const int h = arcs.heads[e];
        const double w = arcs.weight(e);
        A(t, t) += w;
        A(h, h) += w;
        A(t, h) -= w;
        A(h, t) -= w;
    }
    return A;
}

Spread denseSpread(const ComponentArcs& arcs, const std::vector<int>& order, const Eigen::VectorXd& w) {
    const Eigen::Index n = arcs.n;
    const double centre = 1.0 / static_cast<double>(n);
    Eigen::MatrixXd M = shiftedLaplacian(arcs);
    const Eigen::LLT<Eigen::MatrixXd> llt(M);
    M = lowerInverse(llt.matrixLLT());
    Spread s;
    s.diag = M.colwise().squaredNorm().transpose().array() - centre;
    // P w = M^T (M w) - (sum w) / n, the weights summing to 1.
    const Eigen::VectorXd u = (M.transpose() * (M * w)).array() - centre * w.sum();
    const double q = w.dot(u);
    s.weightVar = (s.diag - 2 * u).array() + q;
    s.nextResistance = Eigen::VectorXd::Zero(n);
    for (Eigen::Index r = 0; r + 1 < n; ++r) {
        const int a = order[static_cast<std::size_t>(r)];
        const int b = order[static_cast<std::size_t>(r) + 1];
        s.nextResistance[r] = (M.col(a) - M.col(b)).squaredNorm();
    }
    s.exactRanks = static_cast<std::size_t>(n);
    return s;
}

// The signs of k random sign vectors on the arcs, arc by arc, k bits each (bit b of the stream
// is bit b % 64 of word b / 64), from one stream seeded by `seed`.
std::vector<std::uint64_t> signWords(std::size_t arcCount, int k, std::uint64_t seed) {
    std::vector<std::uint64_t> words((arcCount * static_cast<std::size_t>(k) + 63) / 64);
    std::mt19937_64 random(seed);
    for (std::uint64_t& word : words) word = random();
    return words;
}

// Columns first .. first + count of B^T W^(1/2) Q^T / sqrt(k) for the k sign vectors q of `signs`
// on the arcs (B the arcs' incidence, W their weights): with Y = P B^T W^(1/2) Q^T,
// E[Y Y^T] = P B^T W B P = P, so that row i of
// Y has squared norm about P_ii and rows i and j a squared distance about the effective
// resistance, each with a relative standard deviation of about sqrt(2 / k).
Eigen::MatrixXd projectionColumns(const ComponentArcs& arcs, const std::vector<std::uint64_t>& signs, int k,
                                  Eigen::Index first, Eigen::Index count) {
    // Row by row while the arcs scatter into it: an arc's columns are side by side.
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> B =
        Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>::Zero(arcs.n, count);
    const double scale = 1 / std::sqrt(static_cast<double>(k));
    for (std::size_t e = 0; e < arcs.tails.size(); ++e) {
        const double root = arcs.weighted() ? std::sqrt(arcs.weights[e]) : 1.0;
        double* head = B.data() + static_cast<Eigen::Index>(arcs.heads[e]) * count;
        double* tail = B.data() + static_cast<Eigen::Index>(arcs.tails[e]) * count;
        for (Eigen::Index c = 0; c < count; ++c) {
            const std::size_t bit = e * static_cast<std::size_t>(k) + static_cast<std::size_t>(first + c);
            const double q = (((signs[bit / 64] >> (bit % 64)) & 1) != 0 ? scale : -scale) * root;
            head[c] += q;
            tail[c] -= q;
        }
    }
    return B;
}

// Solves L X = B for `columns` columns a few at a time, side by side
// (PreparedLaplace::solveBlock) to the relative residual `tolerance`: make(first, count) gives
// a block's right-hand sides, and each block's solution goes to take(first, X, B). The conjugate
// gradients keep about ten vectors per column: a block of 8 to 32 columns bounds them to about
// 64 MB up to 100,000 vertices (beyond, 8 columns: 640 MB at 10^6). False when a block's solve
// missed its tolerance.
template <class Make, class Take>
bool solveInBlocks(PreparedLaplace& laplace, int n, Eigen::Index columns, double tolerance, Make make, Take take) {
    bool converged = true;
    const Eigen::Index block = std::clamp<Eigen::Index>((Eigen::Index{1} << 23) / (10 * Eigen::Index{n}), 8, 32);
    SparseSolveOptions options;
    options.tolerance = tolerance;
    for (Eigen::Index first = 0; first < columns; first += block) {
        const Eigen::Index count = std::min(block, columns - first);
        const Eigen::MatrixXd B = make(first, count);
        const LaplaceColumns solved = laplace.solveBlock(B, options);
        converged = converged && solved.outcome.converged;
        take(first, solved.X, B);
    }
    return converged;
}

// The relative residual of the exact columns' solves, whose figures are quadratic forms exact
// to about its square (see sparseSpread: a few 1e-13 of their size where the conjugate
// gradients solve, on well-connected components), and of the projections', whose estimates
// are off by about sqrt(2 / k) of their own (some 10 %), far more than a solve's error of
// 1e-4 adds.
constexpr double exactTolerance = 1e-6;
constexpr double projectionTolerance = 1e-4;

// Exact for the top-ranked vertices (a column of P each), the weights' factor exact through
// P w where those columns are, the rest from random projections.
Spread sparseSpread(const ComponentArcs& arcs, const std::vector<int>& order, const Eigen::VectorXd& w,
                    const UncertaintyLimits& limits) {
    const int n = arcs.n;
    const int top = std::min(limits.exactTop + 1, n);
    const int k = std::max(1, limits.projections);
    // w less its mean, alone (its solve takes about twice the steps of the others); then column
    // r is e_a - 1/n for the vertex a ranked r.
    auto weightColumn = [&](Eigen::Index, Eigen::Index) { return Eigen::MatrixXd(w.array() - w.mean()); };
    auto exactColumns = [&](Eigen::Index first, Eigen::Index count) {
        Eigen::MatrixXd B = Eigen::MatrixXd::Constant(n, count, -1.0 / n);
        for (Eigen::Index j = 0; j < count; ++j) B(order[static_cast<std::size_t>(first + j)], j) += 1;
        return B;
    };
    // A solve x of L x = b to a residual r = b - L x misses the quadratic form b^T P b by
    // r^T P r, the square of its error; a bilinear form c^T P b is taken as c^T x + x_c^T r
    // (x_c solving for c), which misses it by r_c^T P r, a product of two errors. So every
    // figure is exact to about the square of the solves' relative residual. Of column r only
    // P_aa, P_a'a (a' ranked r - 1) and (P w)_a are kept.
    std::vector<double> own(static_cast<std::size_t>(top));
    std::vector<double> withPrevious(static_cast<std::size_t>(top), 0);
    std::vector<double> weighted(static_cast<std::size_t>(top));
    Eigen::VectorXd u;              // P w
    Eigen::VectorXd uResidual;      // its solve's residual
    Eigen::VectorXd lastResidual;   // the residual of the column before
    double nextEntry = 0;           // the column before's entry at the vertex ranked next
    double q = 0;                   // w^T P w
    std::vector<std::pair<int, int>> pairs(arcs.tails.size());
    for (std::size_t e = 0; e < pairs.size(); ++e) pairs[e] = {arcs.tails[e], arcs.heads[e]};
    PreparedLaplace laplace(n, pairs, &arcs.weights);
    bool converged = solveInBlocks(laplace, n, 1, exactTolerance, weightColumn, [&](Eigen::Index, const Eigen::MatrixXd& X, const Eigen::MatrixXd& B) {
        u = X.col(0);
        q = B.col(0).dot(u);
        uResidual = laplaceResidualVector(pairs, X.col(0), B.col(0), arcs.weights);
    });
    converged = solveInBlocks(laplace, n, top, exactTolerance, exactColumns, [&](Eigen::Index first, const Eigen::MatrixXd& X, const Eigen::MatrixXd& B) {
        for (Eigen::Index j = 0; j < X.cols(); ++j) {
            const auto r = static_cast<std::size_t>(first + j);
            own[r] = X(order[r], j);
            weighted[r] = u[order[r]] + X.col(j).dot(uResidual);
            // P_a'a = b_a^T x_a' + x_a^T r_a', x_a' and r_a' the solution and residual before.
            if (r > 0) withPrevious[r] = nextEntry + X.col(j).dot(lastResidual);
            if (r + 1 < static_cast<std::size_t>(top)) nextEntry = X(order[r + 1], j);
            lastResidual = laplaceResidualVector(pairs, X.col(j), B.col(j), arcs.weights);
        }
    }) && converged;
    // In single precision: the estimates' own error is some 10 %, and Y is the largest table.
    Eigen::MatrixXf Y(n, k);
    const std::vector<std::uint64_t> signs = signWords(arcs.tails.size(), k, limits.seed);
    auto projections = [&](Eigen::Index first, Eigen::Index count) {
        return projectionColumns(arcs, signs, k, first, count);
    };
    converged = solveInBlocks(laplace, n, k, projectionTolerance, projections, [&Y](Eigen::Index first, const Eigen::MatrixXd& X, const Eigen::MatrixXd&) {
        Y.middleCols(first, X.cols()) = X.cast<float>();
    }) && converged;
    const Eigen::RowVectorXd Yw = w.transpose() * Y.cast<double>();
    const std::vector<double> deg = degrees(arcs);
    Spread s;
    s.diag.resize(n);
    s.weightVar.resize(n);
    // P_ii >= (1 - 1/n)^2 / deg_i and R_ij >= 2 / (deg_i + deg_j) (the variational bounds with
    // e_i and e_i - e_j), which keep an estimate from falling far below what it can be.
    const double shrink = (1 - 1.0 / n) * (1 - 1.0 / n);
    for (int i = 0; i < n; ++i) {
        const Eigen::RowVectorXd y = Y.row(i).cast<double>();
        s.diag[i] = std::max(y.squaredNorm(), shrink / deg[static_cast<std::size_t>(i)]);
        s.weightVar[i] = (y - Yw).squaredNorm();
    }
    for (int r = 0; r < top; ++r) {
        const int a = order[static_cast<std::size_t>(r)];
        s.diag[a] = own[static_cast<std::size_t>(r)];
        s.weightVar[a] = own[static_cast<std::size_t>(r)] - 2 * weighted[static_cast<std::size_t>(r)] + q;
    }
    s.nextResistance = Eigen::VectorXd::Zero(n);
    for (int r = 0; r + 1 < n; ++r) {
        const int a = order[static_cast<std::size_t>(r)];
        const int b = order[static_cast<std::size_t>(r) + 1];
        if (r + 1 < top) {
            const auto next = static_cast<std::size_t>(r) + 1;
            s.nextResistance[r] = own[static_cast<std::size_t>(r)] + own[next] - 2 * withPrevious[next];
        } else {
            const double floor = 2 / (deg[static_cast<std::size_t>(a)] + deg[static_cast<std::size_t>(b)]);
            s.nextResistance[r] = std::max((Y.row(a).cast<double>() - Y.row(b).cast<double>()).squaredNorm(), floor);
        }
    }
    s.exactRanks = static_cast<std::size_t>(std::min(limits.exactTop, n));
    s.converged = converged;
    return s;
}

double sumOfSquaredResiduals(const ComponentArcs& arcs, const std::vector<double>& x) {
    double ssr = 0;
    for (std::size_t e = 0; e < arcs.values.size(); ++e) {
        const double r = arcs.values[e] - (x[static_cast<std::size_t>(arcs.heads[e])] -
                                           x[static_cast<std::size_t>(arcs.tails[e])]);
        ssr += arcs.weight(e) * r * r;
    }
    return ssr;
}

// P(x_a > x_b) for a difference d >= 0 of standard error s.
double orderProbability(double d, double s, long dof) {
    if (!(s > 0)) return d > 0 ? 1 : 0.5;
    return studentCdf(d / s, dof);
}

// The distinct vertices of the pairs in first-seen order, and each vertex's place among them
// (-1 for one in no pair).
std::vector<int> distinctVertices(int n, const std::vector<std::pair<int, int>>& pairs, std::vector<int>& place) {
    place.assign(static_cast<std::size_t>(n), -1);
    std::vector<int> distinct;
    for (const auto& [a, b] : pairs) {
        for (const int v : {a, b}) {
            if (place[static_cast<std::size_t>(v)] >= 0) continue;
            place[static_cast<std::size_t>(v)] = static_cast<int>(distinct.size());
            distinct.push_back(v);
        }
    }
    return distinct;
}

// R_ab = X(a, a') + X(b, b') - 2 X(b, a') for the columns X(., v') = G e_v of any inverse G of
// the Laplace matrix on the space of mean 0 (the constant parts cancel). `solve` hands the
// columns of the distinct vertices over a block at a time: each pair takes its cross term
// from the block holding its first vertex's column.
template <class SolveBlock>
std::vector<double> resistancesByColumns(int n, const std::vector<std::pair<int, int>>& pairs, Eigen::Index block,
                                         SolveBlock solve) {
    std::vector<int> place;
    const std::vector<int> distinct = distinctVertices(n, pairs, place);
    std::vector<double> own(distinct.size(), 0);
    std::vector<double> cross(pairs.size(), 0);
    // The pairs by the place of their first vertex.
    std::vector<std::size_t> start(distinct.size() + 1, 0);
    for (const auto& pair : pairs) ++start[static_cast<std::size_t>(place[static_cast<std::size_t>(pair.first)]) + 1];
    for (std::size_t k = 0; k < distinct.size(); ++k) start[k + 1] += start[k];
    std::vector<std::size_t> byFirst(pairs.size());
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        byFirst[next[static_cast<std::size_t>(place[static_cast<std::size_t>(pairs[p].first)])]++] = p;
    }
    const auto count = static_cast<Eigen::Index>(distinct.size());
    for (Eigen::Index first = 0; first < count; first += block) {
        const Eigen::Index width = std::min(block, count - first);
        Eigen::MatrixXd E = Eigen::MatrixXd::Constant(n, width, -1.0 / n);
        for (Eigen::Index j = 0; j < width; ++j) E(distinct[static_cast<std::size_t>(first + j)], j) += 1;
        const Eigen::MatrixXd X = solve(E);
        for (Eigen::Index j = 0; j < width; ++j) {
            const auto k = static_cast<std::size_t>(first + j);
            own[k] = X(distinct[k], j);
            for (std::size_t q = start[k]; q < start[k + 1]; ++q) cross[byFirst[q]] = X(pairs[byFirst[q]].second, j);
        }
    }
    std::vector<double> r(pairs.size());
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const double a = own[static_cast<std::size_t>(place[static_cast<std::size_t>(pairs[p].first)])];
        const double b = own[static_cast<std::size_t>(place[static_cast<std::size_t>(pairs[p].second)])];
        r[p] = std::max(0.0, a + b - 2 * cross[p]);
    }
    return r;
}

}  // namespace

std::vector<double> exactResistances(const ComponentArcs& arcs, const std::vector<std::pair<int, int>>& pairs,
                                     int denseLimit, bool& converged) {
    converged = true;
    const int n = arcs.n;
    if (n <= denseLimit) {
        const Eigen::LLT<Eigen::MatrixXd> llt(shiftedLaplacian(arcs));
        return resistancesByColumns(n, pairs, 256, [&llt](const Eigen::MatrixXd& E) { return llt.solve(E); });
    }
    std::vector<std::pair<int, int>> ends(arcs.size());
    for (std::size_t e = 0; e < ends.size(); ++e) ends[e] = {arcs.tails[e], arcs.heads[e]};
    return resistancesByColumns(n, pairs, 16, [&](const Eigen::MatrixXd& E) {
        LaplaceColumns solved = solveSparseLaplaceColumns(n, ends, arcs.weights, E);
        converged = converged && solved.outcome.converged;
        return solved.X;
    });
}

std::vector<double> shortedResistances(const ComponentArcs& arcs, const std::vector<std::pair<int, int>>& pairs) {
    const std::vector<double> deg = degrees(arcs);
    // The weight joining each pair, looked up by the pair's ends, smaller first.
    std::unordered_map<std::uint64_t, double> joined;
    joined.reserve(pairs.size());
    const auto key = [](int a, int b) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(a, b))) << 32) |
               static_cast<std::uint32_t>(std::max(a, b));
    };
    for (const auto& [a, b] : pairs) joined.emplace(key(a, b), 0.0);
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const auto found = joined.find(key(arcs.tails[e], arcs.heads[e]));
        if (found != joined.end()) found->second += arcs.weight(e);
    }
    std::vector<double> r(pairs.size());
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto [a, b] = pairs[p];
        const double c = joined[key(a, b)];
        const double da = deg[static_cast<std::size_t>(a)] - c;
        const double db = deg[static_cast<std::size_t>(b)] - c;
        const double around = da > 0 && db > 0 ? 1 / (1 / da + 1 / db) : 0;
        r[p] = 1 / (c + around);
    }
    return r;
}

double studentQuantile(double level, long dof) {
    const boost::math::students_t_distribution<double> law(static_cast<double>(dof));
    return boost::math::quantile(law, 1 - (1 - level / 100) / 2);
}

double studentCdf(double v, long dof) {
    const boost::math::students_t_distribution<double> law(static_cast<double>(dof));
    return boost::math::cdf(law, v);
}

ComponentUncertainty componentUncertainty(const ComponentArcs& arcs, const std::vector<double>& x, double base,
                                          double level, const UncertaintyLimits& limits, long sharedParameters) {
    ComponentUncertainty u;
    u.level = level;
    const long m = static_cast<long>(arcs.values.size());
    u.dof = m - arcs.n + 1 - sharedParameters;
    if (u.dof <= 0 || arcs.n < 2) {
        u.dof = std::max(0L, u.dof);
        return u;
    }
    u.sigma = std::sqrt(sumOfSquaredResiduals(arcs, x) / static_cast<double>(u.dof));
    u.t = studentQuantile(level, u.dof);
    const std::vector<int> order = rankOrder(x);
    const Eigen::VectorXd w = weightsOf(x, base);
    const Spread s = arcs.n <= limits.exactLimit ? denseSpread(arcs, order, w) : sparseSpread(arcs, order, w, limits);
    u.exactCount = s.exactRanks;
    u.converged = s.converged;
    u.nodes.resize(static_cast<std::size_t>(arcs.n));
    const double logBase = std::log(base);
    for (std::size_t r = 0; r < order.size(); ++r) {
        const auto i = static_cast<std::size_t>(order[r]);
        const auto at = static_cast<Eigen::Index>(i);
        NodeUncertainty& node = u.nodes[i];
        node.exact = r < s.exactRanks;
        node.se = u.sigma * std::sqrt(std::max(0.0, s.diag[at]));
        node.low = x[i] - u.t * node.se;
        node.high = x[i] + u.t * node.se;
        const double spread = u.t * logBase * u.sigma * std::sqrt(std::max(0.0, s.weightVar[at]));
        node.weightLow = w[at] * std::exp(-spread);
        node.weightHigh = std::min(1.0, w[at] * std::exp(spread));
        if (r + 1 < order.size()) {
            const double d = x[i] - x[static_cast<std::size_t>(order[r + 1])];
            const double se = u.sigma * std::sqrt(std::max(0.0, s.nextResistance[static_cast<Eigen::Index>(r)]));
            node.pAboveNext = orderProbability(d, se, u.dof);
        }
    }
    return u;
}
