// The linear bases of the sensitivity analysis: per component one factorisation of the
// Laplace matrix, solved for the inflows of every source at once.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "analyses/sensitivityCore.h"
#include "flow/sparseLaplace.h"
#include "text/Failure.h"

namespace {

// Each step also links v to its grandparent, which shortens the path for later searches.
int findRoot(std::vector<int>& parent, int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
}

// The arcs of every source as (smaller, larger) pairs: the pairs merged by the aggregation
// ("undef" keeps every arc), and how many arcs each pair gathers, in pair order.
using PairCounts = std::vector<std::pair<std::pair<int, int>, int>>;

// Sorting brings equal pairs together and leaves the counts in pair order, which the binary
// searches below rely on. Arcs 1-3, 3-1 and 1-2 give (1,2) once and (1,3) twice, whatever their
// direction or source.
PairCounts pairCounts(const std::vector<Arcs>& sources) {
    std::vector<std::pair<int, int>> pairs;
    for (const Arcs& s : sources) {
        for (std::size_t i = 0; i < s.heads.size(); ++i) {
            pairs.emplace_back(std::min(s.heads[i], s.tails[i]), std::max(s.heads[i], s.tails[i]));
        }
    }
    std::sort(pairs.begin(), pairs.end());
    PairCounts counts;
    for (const auto& p : pairs) {
        if (counts.empty() || counts.back().first != p) counts.emplace_back(p, 0);
        ++counts.back().second;
    }
    return counts;
}

int countOf(const PairCounts& counts, int a, int b) {
    const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
    // Stored counts are at least 1, so a key with count 0 sorts just before its own pair and the
    // search lands on it. The pair must be present: the result is dereferenced without a test.
    return std::lower_bound(counts.begin(), counts.end(), std::make_pair(key, 0))->second;
}

void setComponents(int n, const PairCounts& counts, LevelBasis& basis) {
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    // Vertices on no arc are told apart here: they keep component -1 and appear in no component's
    // list.
    std::vector<char> onArc(n, 0);
    for (const auto& kv : counts) {
        onArc[kv.first.first] = onArc[kv.first.second] = 1;
        parent[findRoot(parent, kv.first.first)] = findRoot(parent, kv.first.second);
    }
    basis.component.assign(n, -1);
    std::map<int, int> number;
    for (int v = 0; v < n; ++v) {
        if (!onArc[v]) continue;
        // The size is read before the insertion, so a new root gets the next free number and a
        // known root keeps its own. Components are thus numbered by their smallest vertex.
        auto found = number.emplace(findRoot(parent, v), static_cast<int>(number.size())).first;
        basis.component[v] = found->second;
    }
    basis.components.assign(number.size(), {});
    for (int v = 0; v < n; ++v) {
        if (basis.component[v] >= 0) basis.components[basis.component[v]].push_back(v);
    }
}

// Inflow minus outflow of every source's arcs (averaged arcs divided by their pair's count;
// a weighted arc counts weight times, averaged over its pair's total weight `weights`).
Eigen::MatrixXd sourceInflows(int n, const std::vector<Arcs>& sources, const PairCounts& counts, bool average,
                              const std::vector<double>& weights) {
    Eigen::MatrixXd b = Eigen::MatrixXd::Zero(n, static_cast<Eigen::Index>(sources.size()));
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const Arcs& s = sources[k];
        for (std::size_t i = 0; i < s.heads.size(); ++i) {
            double f = s.values[i];
            // `weights` holds pair totals and is filled when some source is weighted; otherwise
            // each arc counts once. With averaging, values 1 and 3 on one pair become 0.5 and 1.5,
            // which add up to the mean 2 when both sources weigh 1.
            if (!weights.empty()) {
                f *= s.weight(i);
                if (average) {
                    const std::pair<int, int> key{std::min(s.heads[i], s.tails[i]), std::max(s.heads[i], s.tails[i])};
                    // The position of the pair in `counts` is also its index in `weights`, as
                    // pairWeights keeps the same order.
                    f /= weights[static_cast<std::size_t>(
                        std::lower_bound(counts.begin(), counts.end(), std::make_pair(key, 0)) - counts.begin())];
                }
            } else if (average) {
                f /= countOf(counts, s.heads[i], s.tails[i]);
            }
            // What the head gains the tail loses, so a column sums to zero over each component, as
            // a Laplace system needs to have a solution.
            b(s.heads[i], static_cast<Eigen::Index>(k)) += f;
            b(s.tails[i], static_cast<Eigen::Index>(k)) -= f;
        }
    }
    return b;
}

// Mean-zero solutions of one component's Laplace system for every column of b: dense LDLT
// for small components, the sparse solver (one preconditioner) for large ones. `weights` by
// arc, empty for arcs that weigh 1.
LaplaceColumns solveComponent(const std::vector<int>& vertices, const std::vector<std::pair<int, int>>& arcs,
                              const std::vector<double>& weights, const Eigen::MatrixXd& b) {
    const int m = static_cast<int>(vertices.size());
    if (static_cast<std::size_t>(m) > denseLaplaceLimit) {
        return weights.empty() ? solveSparseLaplace(m, arcs, b) : solveSparseLaplaceColumns(m, arcs, weights, b);
    }
    Eigen::MatrixXd L = Eigen::MatrixXd::Zero(m, m);
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const auto [t, h] = arcs[e];
        const double w = weights.empty() ? 1.0 : weights[e];
        // Parallel arcs add up: two arcs of weight 1 between two vertices give 2 on the diagonal
        // and -2 beside it. A self arc cancels to zero.
        L(t, h) -= w;
        L(h, t) -= w;
        L(t, t) += w;
        L(h, h) += w;
    }
    return solveDenseLaplace(L, b);
}

// Weighted sources (a table's observation weights): each pair's total weight, in the pair
// order of `counts`.
std::vector<double> pairWeights(const std::vector<Arcs>& sources, const PairCounts& counts) {
    std::vector<double> total(counts.size(), 0);
    for (const Arcs& s : sources) {
        for (std::size_t i = 0; i < s.heads.size(); ++i) {
            const std::pair<int, int> key{std::min(s.heads[i], s.tails[i]), std::max(s.heads[i], s.tails[i])};
            const auto at = std::lower_bound(counts.begin(), counts.end(), std::make_pair(key, 0)) - counts.begin();
            total[static_cast<std::size_t>(at)] += s.weight(i);
        }
    }
    return total;
}

// Ends the analysis when component c's solutions cannot be trusted (see verdictOf).
void checkSolved(const SolveOutcome& outcome, std::size_t c) {
    // Lesser verdicts pass, and their outcome is still kept in the basis for the caller to note.
    if (verdictOf(outcome) != SolveVerdict::error) return;
    const std::string component = "component " + std::to_string(c + 1) + " of a level's sensitivity basis";
    throw Failure("\n  Numerical error! The potentials of " + component + " are not solved: " +
                  describeOutcome(outcome) + ".\n")
        .because(component + ": " + describeOutcome(outcome));
}

}  // namespace

// The matrix is built from the arcs of all sources, whatever weight they will get, so it stays the
// same while weights are swept. Column k of the potentials answers source k alone, and the
// potentials at weights w are the matrix times w.
LevelBasis levelBasis(int n, const std::vector<Arcs>& sources, const std::string& aggregation) {
    LevelBasis basis;
    const PairCounts counts = pairCounts(sources);
    setComponents(n, counts, basis);
    const bool weighted = std::any_of(sources.begin(), sources.end(), [](const Arcs& s) { return s.weighted(); });
    const std::vector<double> totals = weighted ? pairWeights(sources, counts) : std::vector<double>();
    const Eigen::MatrixXd inflows = sourceInflows(n, sources, counts, aggregation == "average", totals);
    const bool merged = aggregation == "sum" || aggregation == "average";
    // Zero is also the final value for vertices on no arc, whose rows are not written below.
    basis.potentials = Eigen::MatrixXd::Zero(n, inflows.cols());
    std::vector<int> local(n, -1);
    std::vector<std::vector<std::pair<int, int>>> arcs(basis.components.size());
    // Weighted sources: one arc per pair, of the pair's total weight (1 when merged).
    std::vector<std::vector<double>> arcWeights(weighted ? basis.components.size() : 0);
    for (const auto& c : basis.components) {
        // A vertex belongs to at most one component, so a single array can hold the local indices
        // of all of them.
        for (std::size_t i = 0; i < c.size(); ++i) local[c[i]] = static_cast<int>(i);
    }
    for (std::size_t p = 0; p < counts.size(); ++p) {
        const auto& [pair, count] = counts[p];
        // Both ends of a pair lie in the same component, so the first end is enough to find it.
        const auto c = static_cast<std::size_t>(basis.component[pair.first]);
        if (weighted) {
            arcs[c].emplace_back(local[pair.first], local[pair.second]);
            arcWeights[c].push_back(merged ? 1.0 : totals[p]);
            continue;
        }
        // Merged pairs weigh 1 however many arcs they gather; otherwise a pair judged three times
        // enters the matrix as three parallel arcs.
        const int times = merged ? 1 : count;
        for (int k = 0; k < times; ++k) arcs[c].emplace_back(local[pair.first], local[pair.second]);
    }
    for (std::size_t c = 0; c < basis.components.size(); ++c) {
        const std::vector<int>& vertices = basis.components[c];
        // A single vertex gets here by an arc to itself; its inflow cancels and its potential
        // stays zero.
        if (vertices.size() < 2) continue;
        Eigen::MatrixXd b(static_cast<Eigen::Index>(vertices.size()), inflows.cols());
        for (std::size_t i = 0; i < vertices.size(); ++i) b.row(static_cast<Eigen::Index>(i)) = inflows.row(vertices[i]);
        const LaplaceColumns solved = solveComponent(vertices, arcs[c], weighted ? arcWeights[c] : std::vector<double>(), b);
        checkSolved(solved.outcome, c);
        // The basis reports the worst outcome among its components, and none when no component was
        // solved.
        basis.outcome = basis.outcome ? worseOf(*basis.outcome, solved.outcome) : solved.outcome;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            basis.potentials.row(vertices[i]) = solved.X.row(static_cast<Eigen::Index>(i));
        }
    }
    return basis;
}

Eigen::VectorXd componentWeights(const LevelBasis& basis, const Eigen::VectorXd& x, double base) {
    Eigen::VectorXd w = Eigen::VectorXd::Zero(x.size());
    for (const std::vector<int>& c : basis.components) {
        double largest = -HUGE_VAL;
        for (int v : c) largest = std::max(largest, x(v));
        double sum = 0;
        // Subtracting the largest potential makes the top power exactly 1, so for a base above 1
        // nothing overflows and the sum is at least 1. With base 2, potentials 1 and 0 give 1 and
        // 0.5, hence weights 2/3 and 1/3. Vertices outside the components keep weight 0.
        for (int v : c) sum += w(v) = std::pow(base, x(v) - largest);
        for (int v : c) w(v) /= sum;
    }
    return w;
}

ShareWindow shareWindow(double s0) {
    const double first = kShareTie;
    const double last = 1 - kShareTie;
    // Both ends are held inside [kShareTie, 1 - kShareTie], so at a share of 0 or 1 the window
    // shrinks to a single point just inside the range.
    return {std::clamp(s0 - kShareTie, first, last), std::clamp(s0 + kShareTie, first, last)};
}

double siblingsWeight(const std::vector<double>& current, std::size_t c) {
    double rest = 0;
    // Summed without the child's own weight, which keeps the digits of small siblings that
    // subtracting from the total would lose.
    for (std::size_t q = 0; q < current.size(); ++q) rest += q == c ? 0.0 : current[q];
    return rest;
}

std::vector<double> sweptWeights(const std::vector<double>& current, std::size_t c, double s) {
    const double total = std::accumulate(current.begin(), current.end(), 0.0);
    // The subtraction is used while the siblings are a fair part of the total; below
    // kSiblingsApart of it, cancellation would spoil the difference and they are summed directly.
    const double rest = total - current[c] < kSiblingsApart * total ? siblingsWeight(current, c) : total - current[c];
    std::vector<double> weights(current.size());
    for (std::size_t q = 0; q < current.size(); ++q) {
        // Siblings keep their proportions and the total is kept: weights 2, 1, 1 with the first
        // swept to share 0.2 become 0.8, 1.6, 1.6, again 4 in all. Siblings that weigh nothing
        // stay at 0, as there is no proportion to scale.
        weights[q] = rest > 0 ? current[q] * total * (1 - s) / rest : 0.0;
    }
    // Overwrites the value the loop gave the swept child, so it must follow the loop.
    weights[c] = total * s;
    return weights;
}
