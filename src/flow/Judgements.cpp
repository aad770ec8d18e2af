// Judgements: residuals, leave-one-out implied values, reversals and cycle gains of one
// connected component. The graph walks (connectivity, bridges, the spanning tree) run on
// one adjacency array built from the arc lists, so that each is O(n + m).
#include "flow/Judgements.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <utility>

namespace {

// The arcs at each vertex: arcs[offsets[v] .. offsets[v+1]) are the arcs with an end at v.
struct Adjacency {
    std::vector<int> offsets;
    std::vector<int> arcs;
};

// A breadth-first spanning tree from vertex 0: the tree arc to each vertex's parent (-1 at
// the root), its depth, and the tree potential p, with p[h] = p[t] + f along each tree arc.
struct SpanningTree {
    std::vector<int> parentArc;
    std::vector<int> depth;
    std::vector<double> potential;
};

int arcCount(const ComponentArcs& c) { return static_cast<int>(c.values.size()); }

int otherEnd(const ComponentArcs& c, int arc, int v) { return c.tails[arc] == v ? c.heads[arc] : c.tails[arc]; }

Adjacency adjacency(const ComponentArcs& c) {
    Adjacency adj;
    adj.offsets.assign(static_cast<std::size_t>(c.n) + 1, 0);
    for (int e = 0; e < arcCount(c); ++e) {
        ++adj.offsets[c.tails[e] + 1];
        ++adj.offsets[c.heads[e] + 1];
    }
    std::partial_sum(adj.offsets.begin(), adj.offsets.end(), adj.offsets.begin());
    adj.arcs.resize(adj.offsets.back());
    std::vector<int> next(adj.offsets.begin(), adj.offsets.end() - 1);
    for (int e = 0; e < arcCount(c); ++e) {
        adj.arcs[next[c.tails[e]]++] = e;
        adj.arcs[next[c.heads[e]]++] = e;
    }
    return adj;
}

SpanningTree breadthFirstTree(const ComponentArcs& c, const Adjacency& adj) {
    SpanningTree tree;
    tree.parentArc.assign(c.n, -1);
    tree.depth.assign(c.n, -1);
    tree.potential.assign(c.n, 0.0);
    std::vector<int> queue{0};
    queue.reserve(c.n);
    tree.depth[0] = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const int v = queue[i];
        for (int j = adj.offsets[v]; j < adj.offsets[v + 1]; ++j) {
            const int e = adj.arcs[j];
            const int w = otherEnd(c, e, v);
            if (tree.depth[w] >= 0) continue;
            tree.depth[w] = tree.depth[v] + 1;
            tree.parentArc[w] = e;
            tree.potential[w] = tree.potential[v] + (c.heads[e] == w ? c.values[e] : -c.values[e]);
            queue.push_back(w);
        }
    }
    return tree;
}

// The first fault in the arc lists themselves, if any.
std::optional<JudgementError> checkArcs(const ComponentArcs& c) {
    if (c.n < 1) return JudgementError{"a component needs at least one vertex", -1};
    if (c.tails.size() != c.values.size() || c.heads.size() != c.values.size()) {
        return JudgementError{"the tails, heads and values differ in length", -1};
    }
    for (int e = 0; e < arcCount(c); ++e) {
        const auto inside = [&c](int v) { return v >= 0 && v < c.n; };
        if (!inside(c.tails[e]) || !inside(c.heads[e])) {
            return JudgementError{"arc end outside 0 .. " + std::to_string(c.n - 1), e};
        }
        if (c.tails[e] == c.heads[e]) return JudgementError{"arc from a vertex to itself", e};
        if (!std::isfinite(c.values[e])) return JudgementError{"arc value not finite", e};
    }
    return std::nullopt;
}

double largestMagnitude(const Eigen::VectorXd& v) { return v.size() == 0 ? 0.0 : v.cwiseAbs().maxCoeff(); }

// The angle in degrees between two vectors that are not all zeros, as 2 atan2(|u - v|,
// |u + v|) on their unit vectors u and v: the same angle as acos(u . v), but accurate near
// 0 and 180 degrees. Each vector is divided by its largest magnitude before its norm is
// taken, so that nothing overflows; the unit vectors are expressions, never stored.
double angleDegrees(const Eigen::VectorXd& a, const Eigen::VectorXd& b) {
    const double ma = largestMagnitude(a);
    const double mb = largestMagnitude(b);
    const double na = (a / ma).norm();
    const double nb = (b / mb).norm();
    const auto u = a / ma / na;
    const auto v = b / mb / nb;
    const double pi = 3.141592653589793;
    return 2 * std::atan2((u - v).norm(), (u + v).norm()) * 180 / pi;
}

// d = (v[heads[e]] - v[tails[e]])_e: the incidence matrix applied to v.
void differences(const ComponentArcs& c, const Eigen::VectorXd& v, Eigen::VectorXd& d) {
    d.resize(arcCount(c));
    for (int e = 0; e < arcCount(c); ++e) d[e] = v[c.heads[e]] - v[c.tails[e]];
}

Eigen::VectorXd differences(const ComponentArcs& c, const Eigen::VectorXd& v) {
    Eigen::VectorXd d;
    differences(c, v, d);
    return d;
}

Eigen::VectorXd valueVector(const ComponentArcs& c) {
    return Eigen::Map<const Eigen::VectorXd>(c.values.data(), arcCount(c));
}

// The component's index of fitted differences and values: an arc of weight w as w copies of
// itself, both vectors scaled by sqrt(w).
double componentIndex(const ComponentArcs& c, const Eigen::VectorXd& fitted, const Eigen::VectorXd& values,
                      double floor) {
    if (!c.weighted()) return inconsistencyIndex(fitted, values, floor);
    const Eigen::VectorXd root = Eigen::Map<const Eigen::VectorXd>(c.weights.data(), arcCount(c)).cwiseSqrt();
    return inconsistencyIndex(fitted.cwiseProduct(root), values.cwiseProduct(root), floor);
}

// Low-link of an iterative depth-first search: an arc to a child w is a bridge when no
// arc below w other than that one reaches above it. Parallel arcs are told apart by
// index, so a doubled arc is never a bridge.
struct BridgeSearch {
    const ComponentArcs& c;
    const Adjacency& adj;
    std::vector<int> order, low;
    std::vector<bool> bridge;

    struct Frame {
        int vertex, parentArc, next;
    };

    void run() {
        order.assign(c.n, -1);
        low.assign(c.n, 0);
        bridge.assign(arcCount(c), false);
        int time = 0;
        std::vector<Frame> stack{{0, -1, adj.offsets[0]}};
        order[0] = low[0] = time++;
        while (!stack.empty()) {
            Frame& top = stack.back();
            const int v = top.vertex;
            if (top.next < adj.offsets[v + 1]) {
                const int e = adj.arcs[top.next++];
                if (e == top.parentArc) continue;
                const int w = otherEnd(c, e, v);
                if (order[w] < 0) {
                    order[w] = low[w] = time++;
                    stack.push_back({w, e, adj.offsets[w]});
                } else {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            const int arc = top.parentArc;
            stack.pop_back();
            if (stack.empty()) break;
            const int u = stack.back().vertex;
            low[u] = std::min(low[u], low[v]);
            if (low[v] > order[u]) bridge[arc] = true;
        }
    }
};

std::vector<bool> bridgeFlags(const ComponentArcs& c, const Adjacency& adj) {
    BridgeSearch search{c, adj, {}, {}, {}};
    search.run();
    return std::move(search.bridge);
}

// Whether removing arc e disconnects its ends: a breadth-first search from either end that
// never crosses e, the two taking turns a vertex at a time, until they meet (no bridge) or
// one runs out of vertices (a bridge: it has reached all it can). A parallel arc is another
// index, so a doubled arc is never a bridge. The work is about twice the smaller side's
// arcs; each arc looked at is taken from `budget`, and when that runs out the answer is
// left open.
std::optional<bool> isBridge(const ComponentArcs& c, const Adjacency& adj, int e, std::size_t& budget) {
    const int ends[2] = {c.tails[e], c.heads[e]};
    std::vector<signed char> side(static_cast<std::size_t>(c.n), -1);
    std::vector<int> queues[2] = {{ends[0]}, {ends[1]}};
    std::size_t next[2] = {0, 0};
    side[ends[0]] = 0;
    side[ends[1]] = 1;
    for (;;) {
        for (int s = 0; s < 2; ++s) {
            if (next[s] == queues[s].size()) return true;
            const int v = queues[s][next[s]++];
            for (int j = adj.offsets[v]; j < adj.offsets[v + 1]; ++j) {
                if (budget-- == 0) return std::nullopt;
                if (adj.arcs[j] == e) continue;
                const int w = otherEnd(c, adj.arcs[j], v);
                if (side[w] == 1 - s) return false;
                if (side[w] < 0) {
                    side[w] = static_cast<signed char>(s);
                    queues[s].push_back(w);
                }
            }
        }
    }
}

// Whether each of `arcs` is a bridge. In a well-connected component the two searches of each
// arc meet within a few steps; where they take more than one search of the whole component
// would (long chains, many arcs asked about), the whole component is searched once instead.
std::vector<bool> bridgeFlagsOf(const ComponentArcs& c, const Adjacency& adj, const std::vector<int>& arcs) {
    std::size_t budget = static_cast<std::size_t>(c.n) + adj.arcs.size();
    std::vector<bool> flags;
    for (int e : arcs) {
        const std::optional<bool> bridge = isBridge(c, adj, e, budget);
        if (!bridge) {
            const std::vector<bool> all = bridgeFlags(c, adj);
            flags.clear();
            for (int f : arcs) flags.push_back(all[f]);
            return flags;
        }
        flags.push_back(*bridge);
    }
    return flags;
}

// The traversal h -> (tree) -> t -> (chord) -> h of the basic cycle of a chord from t to h:
// its vertices and the arcs joining each to the next.
Cycle treeCycle(const ComponentArcs& c, const SpanningTree& tree, int chord) {
    std::vector<int> fromHead, headArcs, fromTail, tailArcs;
    int u = c.heads[chord];
    int w = c.tails[chord];
    const auto climb = [&tree, &c](int& v, std::vector<int>& vertices, std::vector<int>& arcs) {
        vertices.push_back(v);
        arcs.push_back(tree.parentArc[v]);
        v = otherEnd(c, tree.parentArc[v], v);
    };
    while (tree.depth[u] > tree.depth[w]) climb(u, fromHead, headArcs);
    while (tree.depth[w] > tree.depth[u]) climb(w, fromTail, tailArcs);
    while (u != w) {
        climb(u, fromHead, headArcs);
        climb(w, fromTail, tailArcs);
    }
    Cycle cycle;
    cycle.chord = chord;
    cycle.vertices = std::move(fromHead);
    cycle.vertices.push_back(u);
    cycle.vertices.insert(cycle.vertices.end(), fromTail.rbegin(), fromTail.rend());
    cycle.arcs = std::move(headArcs);
    cycle.arcs.insert(cycle.arcs.end(), tailArcs.rbegin(), tailArcs.rend());
    cycle.arcs.push_back(chord);
    return cycle;
}

// forwardGain is what the traversal gains as each next vertex is preferred to the one
// before; read "each over the next", the cycle gains its negative. The cycle is turned
// round when that would be negative.
void orientByGain(Cycle& cycle, double forwardGain) {
    if (forwardGain > 0) {
        std::reverse(cycle.vertices.begin() + 1, cycle.vertices.end());
        std::reverse(cycle.arcs.begin(), cycle.arcs.end());
    }
    cycle.gain = std::fabs(forwardGain);
}

// The leave-one-out columns solved at once: enough to share the solver's passes over the
// matrix, few enough that n x this many doubles stay small beside the component.
constexpr std::size_t leaveOneOutBlock = 64;

// What the leave-one-out revisions share: the fitted differences, and space reused from
// arc to arc for the values with one of them revised and for the revised differences.
struct Revision {
    Eigen::VectorXd fitted;
    Eigen::VectorXd values;
    Eigen::VectorXd revisedFitted;
    double floor = 0;  // the noise floor of the component's values, for every revision
};

// The leave-one-out part of one judgement that is not a bridge; y = L^+ a for the arc's
// incidence vector a. An error when the solve says the arc is a bridge.
std::optional<JudgementError> leaveOneOut(const ComponentArcs& c, const Eigen::VectorXd& y, Revision& revision,
                                          Judgement& j) {
    const int e = j.arc;
    // A weighted arc's leverage w a^T L^+ a (its resistance times its weight).
    const double weight = c.weight(static_cast<std::size_t>(e));
    j.resistance = weight * (y[c.heads[e]] - y[c.tails[e]]);
    if (!(j.resistance < 1)) {
        return JudgementError{"the solver gives an effective resistance of " + std::to_string(j.resistance) +
                                  " on an arc that is not a bridge",
                              e};
    }
    // x' = x - y s is the fit without the arc; revising the arc's value to what x' implies
    // leaves x' the fit of the revised system.
    // An implied value within the noise floor of the component's values is 0.
    // With weights, x' = x - y w s.
    const double s = j.residual / (1 - j.resistance);
    j.implied = std::fabs(j.value - s) <= revision.floor ? 0.0 : j.value - s;
    differences(c, y, revision.revisedFitted);
    revision.revisedFitted = revision.fitted - (weight * s) * revision.revisedFitted;
    revision.values[e] = *j.implied;
    j.revisedIndex = componentIndex(c, revision.revisedFitted, revision.values, revision.floor);
    revision.values[e] = j.value;
    return std::nullopt;
}

// The potentials' fault, if any: their count, or an entry that is not finite.
std::optional<JudgementError> checkPotentials(const ComponentArcs& c, const Eigen::VectorXd& x) {
    if (x.size() != c.n) {
        return JudgementError{"the potentials have " + std::to_string(x.size()) + " entries for " +
                                  std::to_string(c.n) + " vertices",
                              -1};
    }
    for (Eigen::Index v = 0; v < x.size(); ++v) {
        if (!std::isfinite(x[v])) return JudgementError{"potential not finite", static_cast<long>(v)};
    }
    return std::nullopt;
}

// The first vertex the spanning tree does not reach, as an error.
std::optional<JudgementError> checkReached(const SpanningTree& tree) {
    const auto unreached = std::find(tree.depth.begin(), tree.depth.end(), -1);
    if (unreached == tree.depth.end()) return std::nullopt;
    return JudgementError{"the arcs do not connect the vertices", unreached - tree.depth.begin()};
}

// Y = L^+ A for the incidence vectors of the given arcs (the columns of A), from one call of
// the caller's solver.
Checked<Eigen::MatrixXd> potentialsOfArcs(const ComponentArcs& c, const std::vector<int>& arcs,
                                          const LaplaceSolve& solve) {
    const auto columns = static_cast<Eigen::Index>(arcs.size());
    Eigen::MatrixXd incidence = Eigen::MatrixXd::Zero(c.n, columns);
    for (Eigen::Index i = 0; i < columns; ++i) {
        incidence(c.heads[arcs[i]], i) = 1;
        incidence(c.tails[arcs[i]], i) = -1;
    }
    LaplaceColumns solved = solve(incidence);
    if (verdictOf(solved.outcome) == SolveVerdict::error) {
        return JudgementError{"the leave-one-out solves are not trusted: " + describeOutcome(solved.outcome), -1};
    }
    Eigen::MatrixXd& y = solved.X;
    if (y.rows() != c.n || y.cols() != columns) {
        return JudgementError{"the solver returned " + std::to_string(y.rows()) + " by " + std::to_string(y.cols()) +
                                  " entries for " + std::to_string(c.n) + " vertices and " +
                                  std::to_string(columns) + " arcs",
                              arcs.front()};
    }
    return y;
}

// The k arcs with the largest |residual|, with their values, fitted differences and bridge flags.
std::vector<Judgement> largestResiduals(const ComponentArcs& c, const Eigen::VectorXd& x, int k, const Adjacency& adj) {
    const Eigen::VectorXd fitted = differences(c, x);
    const Eigen::VectorXd r = valueVector(c) - fitted;
    const std::vector<int> worst = largestMagnitudes(r, k);
    const std::vector<bool> bridge = bridgeFlagsOf(c, adj, worst);
    std::vector<Judgement> judgements;
    for (std::size_t i = 0; i < worst.size(); ++i) {
        const int e = worst[i];
        Judgement j;
        j.arc = e;
        j.value = c.values[e];
        j.fitted = fitted[e];
        j.residual = r[e];
        j.bridge = bridge[i];
        judgements.push_back(j);
    }
    return judgements;
}

Checked<std::vector<Judgement>> judgementsOf(const ComponentArcs& c, const Eigen::VectorXd& x,
                                             const LaplaceSolve& solve, int k, const Adjacency& adj) {
    std::vector<Judgement> judgements = largestResiduals(c, x, k, adj);
    std::vector<int> solved;  // the arcs that are not bridges
    for (const Judgement& j : judgements) {
        if (!j.bridge) solved.push_back(j.arc);
    }
    if (solved.empty()) return judgements;
    // The solves a block of arcs at a time, so that memory stays n x leaveOneOutBlock
    // whatever k is; each column is solved as it would be alone.
    Revision revision{differences(c, x), valueVector(c), {}, noiseFloor(c.values)};
    auto next = judgements.begin();
    for (std::size_t first = 0; first < solved.size(); first += leaveOneOutBlock) {
        const std::size_t last = std::min(first + leaveOneOutBlock, solved.size());
        const std::vector<int> block(solved.begin() + static_cast<std::ptrdiff_t>(first),
                                     solved.begin() + static_cast<std::ptrdiff_t>(last));
        const Checked<Eigen::MatrixXd> y = potentialsOfArcs(c, block, solve);
        if (auto* error = std::get_if<JudgementError>(&y)) return *error;
        for (Eigen::Index column = 0; column < std::get<Eigen::MatrixXd>(y).cols(); ++next) {
            if (next->bridge) continue;
            const Eigen::VectorXd potentials = std::get<Eigen::MatrixXd>(y).col(column++);
            if (auto error = leaveOneOut(c, potentials, revision, *next)) return *error;
        }
    }
    return judgements;
}

// The basic cycles of the tree with the k largest gains. The tree path from a chord's head
// h back to its tail t gains p[t] - p[h]; the chord closes the cycle from t to h.
std::vector<Cycle> strongestTreeCycles(const ComponentArcs& c, const SpanningTree& tree, int k) {
    std::vector<int> chords;
    for (int e = 0; e < arcCount(c); ++e) {
        if (tree.parentArc[c.heads[e]] != e && tree.parentArc[c.tails[e]] != e) chords.push_back(e);
    }
    Eigen::VectorXd gains(static_cast<Eigen::Index>(chords.size()));
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const int e = chords[i];
        gains[i] = c.values[e] - (tree.potential[c.heads[e]] - tree.potential[c.tails[e]]);
    }
    std::vector<Cycle> cycles;
    for (int i : largestMagnitudes(gains, k)) {
        cycles.push_back(treeCycle(c, tree, chords[i]));
        orientByGain(cycles.back(), gains[i]);
    }
    return cycles;
}

}  // namespace

Eigen::VectorXd residuals(const ComponentArcs& component, const Eigen::VectorXd& x) {
    return valueVector(component) - differences(component, x);
}

std::vector<int> largestMagnitudes(const Eigen::VectorXd& values, int k) {
    std::vector<int> indexes(values.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    const auto first = indexes.begin() + std::clamp<Eigen::Index>(k, 0, values.size());
    std::partial_sort(indexes.begin(), first, indexes.end(), [&values](int a, int b) {
        const double ma = std::fabs(values[a]);
        const double mb = std::fabs(values[b]);
        return ma > mb || (ma == mb && a < b);
    });
    indexes.erase(first, indexes.end());
    return indexes;
}

double noiseFloor(const std::vector<double>& values) {
    double largest = 0;
    for (double f : values) largest = std::max(largest, std::fabs(f));
    return noiseFloorShare * largest;
}

double inconsistencyIndex(const Eigen::VectorXd& fitted, const Eigen::VectorXd& values, double floor) {
    if (largestMagnitude(values) <= floor) return 0;
    if (largestMagnitude(fitted) <= floor) return 90;
    return angleDegrees(fitted, values);
}

std::vector<bool> bridges(const ComponentArcs& component, const std::vector<int>& arcs) {
    return bridgeFlagsOf(component, adjacency(component), arcs);
}

Checked<std::vector<Judgement>> worstJudgements(const ComponentArcs& component, const Eigen::VectorXd& x,
                                                const LaplaceSolve& solve, int k) {
    if (auto error = checkArcs(component)) return *error;
    if (auto error = checkPotentials(component, x)) return *error;
    return judgementsOf(component, x, solve, k, adjacency(component));
}

std::vector<Reversal> reversals(const ComponentArcs& component, const Eigen::VectorXd& x) {
    const Eigen::VectorXd fitted = differences(component, x);
    const double tie = noiseFloor(component.values);
    std::vector<Reversal> reversed;
    for (int e = 0; e < arcCount(component); ++e) {
        const double f = component.values[e];
        if (std::fabs(fitted[e]) <= tie) continue;
        if ((f > 0 && fitted[e] < 0) || (f < 0 && fitted[e] > 0)) reversed.push_back({e, f, fitted[e]});
    }
    return reversed;
}

std::vector<Cycle> strongestCycles(const ComponentArcs& component, int k) {
    return strongestTreeCycles(component, breadthFirstTree(component, adjacency(component)), k);
}

Checked<double> agreementAngle(const Eigen::VectorXd& memberValues, const Eigen::VectorXd& groupDifferences) {
    if (memberValues.size() != groupDifferences.size()) {
        return JudgementError{"the member has " + std::to_string(memberValues.size()) + " values for " +
                                  std::to_string(groupDifferences.size()) + " group differences",
                              -1};
    }
    const bool memberZero = largestMagnitude(memberValues) == 0;
    const bool groupZero = largestMagnitude(groupDifferences) == 0;
    if (memberZero || groupZero) return memberZero && groupZero ? 0.0 : 90.0;
    return angleDegrees(memberValues, groupDifferences);
}

LaplaceSolve denseLaplaceSolver(const ComponentArcs& component) {
    const int n = component.n;
    Eigen::MatrixXd m = Eigen::MatrixXd::Constant(n, n, 1.0 / n);
    for (int e = 0; e < arcCount(component); ++e) {
        const int h = component.heads[e];
        const int t = component.tails[e];
        const double w = component.weight(static_cast<std::size_t>(e));
        m(h, h) += w;
        m(t, t) += w;
        m(h, t) -= w;
        m(t, h) -= w;
    }
    auto factor = std::make_shared<const Eigen::LLT<Eigen::MatrixXd>>(m);
    auto matrix = std::make_shared<const Eigen::MatrixXd>(std::move(m));
    return [factor, matrix](const Eigen::MatrixXd& c) {
        // Column by column through a vector, as a single right-hand side is solved. With mean 0,
        // L y = (L + 11^T/n) y, so the residual is taken on the factored matrix.
        LaplaceColumns out{Eigen::MatrixXd(c.rows(), c.cols()), {LaplaceMethod::Dense, 0, 0, true}};
        out.outcome.converged = factor->info() == Eigen::Success;
        for (Eigen::Index j = 0; j < c.cols(); ++j) {
            const Eigen::VectorXd column = factor->solve(Eigen::VectorXd(c.col(j)));
            out.X.col(j) = column.array() - column.mean();
            SolveOutcome solved = out.outcome;
            const double cNorm = c.col(j).norm();
            const double rNorm = (*matrix * out.X.col(j) - c.col(j)).norm();
            solved.residual = cNorm == 0 ? (rNorm == 0 ? 0 : HUGE_VAL) : rNorm / cNorm;
            out.outcome = worseOf(out.outcome, solved);
        }
        return out;
    };
}

Checked<Diagnosis> diagnoseShape(const ComponentArcs& component, const Eigen::VectorXd& x, int k) {
    if (auto error = checkArcs(component)) return *error;
    if (auto error = checkPotentials(component, x)) return *error;
    const SpanningTree tree = breadthFirstTree(component, adjacency(component));
    if (auto error = checkReached(tree)) return *error;
    Diagnosis d;
    d.index = componentIndex(component, differences(component, x), valueVector(component), noiseFloor(component.values));
    d.reversals = reversals(component, x);
    d.cycles = strongestTreeCycles(component, tree, k);
    return d;
}

Checked<Diagnosis> diagnose(const ComponentArcs& component, const Eigen::VectorXd& x, const LaplaceSolve& solve,
                            int k) {
    Checked<Diagnosis> d = diagnoseShape(component, x, k);
    if (std::holds_alternative<JudgementError>(d)) return d;
    Checked<std::vector<Judgement>> worst = worstJudgements(component, x, solve, k);
    if (auto* error = std::get_if<JudgementError>(&worst)) return *error;
    std::get<Diagnosis>(d).worst = std::move(std::get<std::vector<Judgement>>(worst));
    return d;
}
