/*
 * Solves for potentials on a bare arc list and, for a Flow that is already solved, estimates the
 * noise of each component and the effective resistance between pairs of vertices. The work is
 * split by connected component, with global vertex indexes translated to local positions.
 * arcPotentials finds its components itself, while componentNoise and pairSpreads both rely on
 * componentOfVertex, where 0 means no component, so they must rule out 0 before using the number.
 */
#include "flow/FlowPredictions.h"

#include <cmath>

#include <Eigen/Dense>

#include "flow/Flow.h"
#include "flow/FlowUncertainty.h"
#include "flow/Judgements.h"
#include "flow/Uncertainty.h"
#include "flow/sparseLaplace.h"

namespace {

// Each step points v at its grandparent and moves there, which shortens later searches. With the
// chain 0 -> 1 -> 2 -> 3, a search from 0 sets parent[0] to 2, moves to 2 and returns 3.
int findRoot(std::vector<int>& parent, int v) {
    while (parent[static_cast<std::size_t>(v)] != v) {
        v = parent[static_cast<std::size_t>(v)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(v)])];
    }
    return v;
}

}  // namespace

std::vector<int> componentOfVertex(const Flow& flow) {
    std::vector<int> of(flow.localPositions().size(), 0);
    for (int c = 1; c <= flow.componentCount(); ++c) {
        for (int v : flow.componentVertices(c)) {
            // A vertex that no component lists keeps 0, and an index beyond the table is skipped
            // instead of being written out of bounds.
            if (static_cast<std::size_t>(v) < of.size()) of[static_cast<std::size_t>(v)] = c;
        }
    }
    return of;
}

std::vector<double> arcPotentials(int n, const Arcs& arcs, const SparseSolveOptions& options) {
    std::vector<int> parent(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) parent[static_cast<std::size_t>(v)] = v;
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        // Hangs the tail's root below the head's root. When both ends already share a root this
        // assigns the root to itself and changes nothing.
        parent[static_cast<std::size_t>(findRoot(parent, arcs.tails[e]))] = findRoot(parent, arcs.heads[e]);
    }
    // Components numbered by their roots, vertices at local positions in index order.
    std::vector<int> component(static_cast<std::size_t>(n), -1);
    std::vector<int> local(static_cast<std::size_t>(n), -1);
    std::vector<int> size;
    std::vector<int> number(static_cast<std::size_t>(n), -1);
    std::vector<char> onArc(static_cast<std::size_t>(n), 0);
    // A vertex on no arc is its own root and would otherwise be numbered as a component. Left
    // unmarked, it keeps component -1 and ends with potential 0.
    for (std::size_t e = 0; e < arcs.size(); ++e) onArc[static_cast<std::size_t>(arcs.tails[e])] = onArc[static_cast<std::size_t>(arcs.heads[e])] = 1;
    for (int v = 0; v < n; ++v) {
        if (!onArc[static_cast<std::size_t>(v)]) continue;
        // The reference fills the root's entry at the first vertex met, so numbers follow the
        // lowest vertex of each component. With n = 5 and arcs 0-3 and 1-4, component 0 is {0, 3},
        // component 1 is {1, 4}, and vertex 2 has none.
        int& c = number[static_cast<std::size_t>(findRoot(parent, v))];
        if (c < 0) {
            c = static_cast<int>(size.size());
            size.push_back(0);
        }
        component[static_cast<std::size_t>(v)] = c;
        // The count so far is the next free local position, so after the loop size[c] is the
        // component's vertex count.
        local[static_cast<std::size_t>(v)] = size[static_cast<std::size_t>(c)]++;
    }
    std::vector<std::vector<std::pair<int, int>>> ends(size.size());
    std::vector<std::vector<double>> weights(size.size());
    std::vector<Eigen::VectorXd> b(size.size());
    for (std::size_t c = 0; c < size.size(); ++c) b[c] = Eigen::VectorXd::Zero(size[c]);
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const auto t = static_cast<std::size_t>(arcs.tails[e]);
        const auto h = static_cast<std::size_t>(arcs.heads[e]);
        // The tail's component is the head's too, because the arc itself joined them above.
        const auto c = static_cast<std::size_t>(component[t]);
        ends[c].emplace_back(local[t], local[h]);
        if (arcs.weighted()) weights[c].push_back(arcs.weights[e]);
        const double inflow = arcs.weight(e) * arcs.values[e];
        // An arc of value 3 and weight 2 adds 6 at its head and takes 6 from its tail. Each b[c]
        // therefore sums to 0 up to rounding, without which the singular Laplace system would have
        // no solution.
        b[c][local[h]] += inflow;
        b[c][local[t]] -= inflow;
    }
    std::vector<Eigen::VectorXd> x(size.size());
    for (std::size_t c = 0; c < size.size(); ++c) {
        const int m = size[c];
        // Only arcs whose tail and head coincide can leave a component with a single vertex here.
        if (m < 2) {
            x[c] = Eigen::VectorXd::Zero(m);
        } else if (static_cast<std::size_t>(m) > denseLaplaceLimit) {
            x[c] = solveSparseLaplace(m, ends[c], weights[c], b[c], options).x;
        } else {
            Eigen::MatrixXd L = Eigen::MatrixXd::Zero(m, m);
            for (std::size_t e = 0; e < ends[c].size(); ++e) {
                const auto [t, h] = ends[c][e];
                // Unweighted arcs leave weights[c] empty, and each then counts as 1. Parallel arcs
                // add up in the same matrix entries.
                const double w = weights[c].empty() ? 1.0 : weights[c][e];
                L(t, t) += w;
                L(h, h) += w;
                L(t, h) -= w;
                L(h, t) -= w;
            }
            x[c] = solveDenseLaplace(L, b[c]).x;
        }
    }
    std::vector<double> potentials(static_cast<std::size_t>(n), 0);
    for (int v = 0; v < n; ++v) {
        const int c = component[static_cast<std::size_t>(v)];
        if (c >= 0) potentials[static_cast<std::size_t>(v)] = x[static_cast<std::size_t>(c)][local[static_cast<std::size_t>(v)]];
    }
    return potentials;
}

std::vector<ComponentNoise> componentNoise(const Flow& flow, long sharedParameters) {
    std::vector<ComponentNoise> noise(static_cast<std::size_t>(flow.componentCount()));
    std::vector<long> arcs(noise.size(), 0);
    std::vector<double> ssr(noise.size(), 0);
    const std::vector<int> of = componentOfVertex(flow);
    const Arcs& a = flow.arcs();
    const std::vector<double>& x = flow.potentials();
    for (std::size_t e = 0; e < a.size(); ++e) {
        const auto t = static_cast<std::size_t>(a.tails[e]);
        const auto h = static_cast<std::size_t>(a.heads[e]);
        // Skipping 0 here keeps of[t] - 1 below from wrapping around as an unsigned index.
        if (t >= of.size() || of[t] == 0) continue;
        const double r = a.values[e] - (x[h] - x[t]);
        const auto c = static_cast<std::size_t>(of[t] - 1);
        ssr[c] += a.weight(e) * r * r;
        ++arcs[c];
    }
    for (std::size_t c = 0; c < noise.size(); ++c) {
        const long n = static_cast<long>(flow.componentVertices(static_cast<int>(c) + 1).size());
        noise[c].component = static_cast<int>(c) + 1;
        // With 4 vertices, 6 arcs and 1 shared parameter this gives 6 - 4 + 1 - 1 = 2. A spanning
        // tree has none to spare, so its sigma stays 0.
        noise[c].dof = n < 2 ? 0 : arcs[c] - n + 1 - sharedParameters;
        if (noise[c].dof > 0) noise[c].sigma = std::sqrt(ssr[c] / static_cast<double>(noise[c].dof));
    }
    return noise;
}

std::vector<PairSpread> pairSpreads(const Flow& flow, const std::vector<std::pair<int, int>>& pairs,
                                    const ResistanceLimits& limits) {
    std::vector<PairSpread> spreads(pairs.size());
    const std::vector<int> of = componentOfVertex(flow);
    const std::vector<int>& local = flow.localPositions();
    // The pairs of each component, on its local positions.
    std::vector<std::vector<std::pair<int, int>>> byComponent(static_cast<std::size_t>(flow.componentCount()) + 1);
    std::vector<std::vector<std::size_t>> which(byComponent.size());
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto a = static_cast<std::size_t>(pairs[p].first);
        const auto b = static_cast<std::size_t>(pairs[p].second);
        // A negative index becomes huge in the cast and fails the size test. A skipped pair keeps
        // the default spread, component 0 with exact still true, so component has to be read
        // first.
        if (a >= of.size() || b >= of.size() || of[a] == 0 || of[a] != of[b]) continue;
        spreads[p].component = of[a];
        byComponent[static_cast<std::size_t>(of[a])].emplace_back(local[a], local[b]);
        // Remembers the pair's place in the request, as the resistances come back in the order of
        // byComponent[c].
        which[static_cast<std::size_t>(of[a])].push_back(p);
    }
    for (std::size_t c = 1; c < byComponent.size(); ++c) {
        if (byComponent[c].empty()) continue;
        const ComponentArcs arcs = componentArcsOf(flow, {static_cast<int>(c)}).front();
        // Counts vertices, not pairs, since the cost of the sparse solves grows with them: (0, 1)
        // and (0, 2) make 3.
        std::size_t distinct = 0;
        {
            std::vector<char> seen(static_cast<std::size_t>(arcs.n), 0);
            for (const auto& [a, b] : byComponent[c]) {
                for (const int v : {a, b}) {
                    if (!seen[static_cast<std::size_t>(v)]) ++distinct;
                    seen[static_cast<std::size_t>(v)] = 1;
                }
            }
        }
        bool converged = true;
        // With the default limits, a component of 5000 vertices is solved exactly for 200 distinct
        // vertices but gets the bound for 300.
        const bool exact = arcs.n <= limits.exactLimit || distinct <= static_cast<std::size_t>(limits.exactColumns);
        const std::vector<double> r = exact ? exactResistances(arcs, byComponent[c], limits.exactLimit, converged)
                                            : shortedResistances(arcs, byComponent[c]);
        for (std::size_t k = 0; k < r.size(); ++k) {
            PairSpread& spread = spreads[which[c][k]];
            spread.resistance = r[k];
            // Resistances from solves that did not converge are not reported as exact either.
            spread.exact = exact && converged;
        }
    }
    return spreads;
}
