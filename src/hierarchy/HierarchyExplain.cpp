// --explain: every parent's judgements solved alone, and the last level's potentials split
// into one part per parent. A level's potentials are linear in its inflows, and its inflows
// are the sum of what each parent's scaled judgements give, so solving each parent's inflows
// alone on the level's graph splits every potential exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <numeric>

#include "hierarchy/Hierarchy.h"
#include "text/Threads.h"

FlowResult Hierarchy::judgementSet(int parent, const std::string& aggregation) const {
    const Arcs& arcs = preferences_.at(parent).arcs();
    const Span<std::string> names = arcNames(parent);
    // The children the arcs reach, numbered in the level's order.
    std::vector<int> at(names.size(), -1);
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        at.at(static_cast<std::size_t>(arcs.heads[i])) = 0;
        at.at(static_cast<std::size_t>(arcs.tails[i])) = 0;
    }
    std::vector<std::string> reached;
    for (std::size_t v = 0; v < at.size(); ++v) {
        if (at[v] < 0) continue;
        at[v] = static_cast<int>(reached.size());
        reached.push_back(names[v]);
    }
    const std::vector<double> values = normalizedJudgements(parent);
    Arcs own;
    own.reserve(arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        own.push(at[static_cast<std::size_t>(arcs.tails[i])], at[static_cast<std::size_t>(arcs.heads[i])], values[i]);
    }
    Flow flow(position(parent) + ":");
    flow.setAggregation(aggregation);
    flow.loadEdges(std::move(reached), std::move(own));
    flow.makeFlow();
    flow.setBase(base_);
    SparseSolveOptions options;
    options.diagonalFirst = true;
    flow.solve(options);
    return takeResult(flow);
}

// The solved level that `parent`'s judgements alone make as they are: the parent is the only
// one with judgements on its children's level and they enter it at scale 1, so the level's
// arcs are its own values. Null where there is none.
const FlowResult* Hierarchy::levelMadeBy(int parent, const TopDownResult& solved) const {
    const int level = childLevel(parent);
    for (int other : levelParents(level)) {
        if (other != parent && preferences_.count(other) > 0) return nullptr;
    }
    if (judgementScale(parent) != 1) return nullptr;
    for (const LevelResult& result : solved.levels) {
        if (result.level == level && result.flow) return &*result.flow;
    }
    return nullptr;
}

// The level's result as the parent's own: the same components, solved from the same values
// in the same order; named after the parent, without the level's nodes that no arc reaches.
FlowResult Hierarchy::ownCopy(const FlowResult& level, int parent) const {
    FlowResult own = level;
    own.name = position(parent) + ":";
    own.leftOut.clear();
    return own;
}

ExplainResult Hierarchy::explain(const std::string& aggregation, const TopDownResult& solved) const {
    ExplainResult result;
    std::vector<int> alone;  // the parents whose sets are solved here, by their index in result.sets
    std::vector<std::size_t> at;
    for (const auto& [parent, list] : preferences_) {
        if (list.arcCount() == 0) continue;
        const FlowResult* level = levelMadeBy(parent, solved);
        result.sets.push_back({position(parent), childLevel(parent), level ? ownCopy(*level, parent) : FlowResult{}});
        if (level) continue;
        alone.push_back(parent);
        at.push_back(result.sets.size() - 1);
    }
    // The sets are independent of one another: shared out to the threads, each into its own
    // place; the first set's failure in the parents' order is the one reported, as in order.
    std::vector<std::exception_ptr> failures(alone.size());
    forEachIndex(static_cast<std::ptrdiff_t>(alone.size()), alone.size() > 1, [&](std::ptrdiff_t k) {
        const auto i = static_cast<std::size_t>(k);
        try {
            result.sets[at[i]].own = judgementSet(alone[i], aggregation);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    const bool lastSolved = lastLevelFlow_ && !solved.levels.empty() && solved.levels.back().level == lastLevel_ &&
                            solved.levels.back().flow;
    if (lastSolved) result.split = splitLastLevel(aggregation, *solved.levels.back().flow);
    return result;
}

std::vector<std::vector<std::size_t>> Hierarchy::reachingParents(const std::vector<int>& parents,
                                                                 const std::vector<int>& componentOf) const {
    std::vector<std::vector<std::size_t>> reaching(static_cast<std::size_t>(lastLevelFlow_->componentCount()));
    for (std::size_t p = 0; p < parents.size(); ++p) {
        const Arcs& arcs = preferences_.at(parents[p]).arcs();
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            const int c = componentOf[static_cast<std::size_t>(arcs.heads[i])];
            if (c <= 0) continue;
            std::vector<std::size_t>& list = reaching[static_cast<std::size_t>(c - 1)];
            if (list.empty() || list.back() != p) list.push_back(p);
        }
    }
    return reaching;
}

void Hierarchy::addParentInflows(const std::vector<int>& parents, const std::string& aggregation,
                                 const std::vector<int>& componentOf,
                                 const std::vector<std::vector<std::pair<int, std::size_t>>>& columnsOf,
                                 std::vector<std::vector<double>>& inflows) const {
    const Flow& flow = *lastLevelFlow_;
    const std::size_t stride = flow.inflows().size();
    // "average" merges the arcs of one pair into their mean: each arc counts 1 / (the pair's
    // arcs over every parent), an arc of weight w as w copies of itself (w / the pair's total
    // weight: the pair's key is then repeated by weight in `totals`, summed below).
    std::vector<std::uint64_t> pairs;
    std::vector<std::pair<std::uint64_t, double>> totals;
    if (aggregation == "average") {
        for (int parent : parents) {
            const Arcs& arcs = preferences_.at(parent).arcs();
            for (std::size_t i = 0; i < arcs.size(); ++i) {
                const auto [lo, hi] = std::minmax(arcs.tails[i], arcs.heads[i]);
                pairs.push_back(static_cast<std::uint64_t>(lo) * stride + static_cast<std::uint64_t>(hi));
                if (arcs.weighted()) totals.emplace_back(pairs.back(), arcs.weights[i]);
            }
        }
        std::sort(pairs.begin(), pairs.end());
        std::sort(totals.begin(), totals.end());
    }
    // The total weight of a pair's arcs (weighted arcs), or their count.
    const auto pairCount = [&pairs, &totals](std::uint64_t key) {
        const auto range = std::equal_range(pairs.begin(), pairs.end(), key);
        if (totals.empty()) return static_cast<double>(range.second - range.first);
        double total = static_cast<double>(range.second - range.first);  // unweighted arcs' share, corrected below
        const auto first = std::lower_bound(totals.begin(), totals.end(), std::make_pair(key, -1.0));
        for (auto it = first; it != totals.end() && it->first == key; ++it) total += it->second - 1;
        return total;
    };
    for (std::size_t p = 0; p < parents.size(); ++p) {
        const Arcs& arcs = preferences_.at(parents[p]).arcs();
        const std::vector<double> values = scaledJudgements(parents[p]);
        const std::vector<std::pair<int, std::size_t>>& columns = columnsOf[p];  // (component, column), by component
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            const int c = componentOf[static_cast<std::size_t>(arcs.heads[i])];
            const auto at = std::lower_bound(columns.begin(), columns.end(), std::make_pair(c, std::size_t{0}));
            if (at == columns.end() || at->first != c) continue;  // a component split by its potentials alone
            double f = values[i] * arcs.weight(i);
            if (!pairs.empty()) {
                const auto [lo, hi] = std::minmax(arcs.tails[i], arcs.heads[i]);
                f /= pairCount(static_cast<std::uint64_t>(lo) * stride + static_cast<std::uint64_t>(hi));
            }
            const std::size_t n = flow.componentVertices(c).size();
            double* column = inflows[static_cast<std::size_t>(c - 1)].data() + at->second * n;
            column[flow.localPositions()[static_cast<std::size_t>(arcs.heads[i])]] += f;
            column[flow.localPositions()[static_cast<std::size_t>(arcs.tails[i])]] -= f;
        }
    }
}

std::vector<std::size_t> Hierarchy::largestParents(const std::vector<int>& parents, const std::vector<std::size_t>& reaching,
                                                   std::size_t limit) const {
    if (reaching.size() <= limit) return reaching;
    std::vector<std::size_t> kept = reaching;
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        return judgementScale(parents[a]) > judgementScale(parents[b]);
    });
    kept.resize(limit);
    std::sort(kept.begin(), kept.end());
    return kept;
}

PotentialSplit Hierarchy::splitLastLevel(const std::string& aggregation, const FlowResult& level) const {
    const Flow& flow = *lastLevelFlow_;
    PotentialSplit split;
    split.level = lastLevel_;
    split.levelName = levelName(lastLevel_);
    std::vector<int> parents;  // those whose judgements loadLevelArcs takes
    for (int parent : levelParents(lastLevel_)) {
        if (preferences_.count(parent) == 0) continue;
        parents.push_back(parent);
        split.parents.push_back(position(parent));
    }
    std::vector<int> componentOf(flow.inflows().size(), 0);
    std::size_t vertexCount = 0;
    for (const ComponentResult& c : level.components) {
        for (int v : flow.componentVertices(c.number)) componentOf[static_cast<std::size_t>(v)] = c.number;
        vertexCount += flow.componentVertices(c.number).size();
    }
    const std::vector<std::vector<std::size_t>> reaching = reachingParents(parents, componentOf);
    // At most kSplitParts parts over the level (and the others' column): the same number of
    // columns for every component, so a component's share follows its size.
    const std::size_t limit = std::max<std::size_t>(1, PotentialSplit::kSplitParts / std::max<std::size_t>(1, vertexCount));
    std::vector<SplitComponent> components(reaching.size());  // component c at c - 1: its columns
    std::vector<std::vector<double>> inflows(reaching.size());  // its parts' inflows, column after column
    std::vector<std::vector<std::pair<int, std::size_t>>> columnsOf(parents.size());  // (component, column)
    for (const ComponentResult& c : level.components) {
        const std::vector<std::size_t>& all = reaching[static_cast<std::size_t>(c.number - 1)];
        SplitComponent& own = components[static_cast<std::size_t>(c.number - 1)];
        own.parents = largestParents(parents, all, limit);
        own.others = all.size() - own.parents.size();
        // One parent makes the component's whole flow: its part is the potential, no solve.
        if (own.columns() < 2) continue;
        for (std::size_t k = 0, j = 0; j < all.size(); ++j) {
            const bool kept = k < own.parents.size() && own.parents[k] == all[j];
            columnsOf[all[j]].emplace_back(c.number, kept ? k : own.parents.size());
            k += kept ? 1 : 0;
        }
        inflows[static_cast<std::size_t>(c.number - 1)].assign(flow.componentVertices(c.number).size() * own.columns(), 0.0);
    }
    addParentInflows(parents, aggregation, componentOf, columnsOf, inflows);
    for (const ComponentResult& c : level.components) {
        const auto at = static_cast<std::size_t>(c.number - 1);
        fillSplitComponent(c, inflows[at], components[at], split.deviation);
        split.components.push_back(std::move(components[at]));
    }
    return split;
}

void Hierarchy::fillSplitComponent(const ComponentResult& c, const std::vector<double>& inflows, SplitComponent& component,
                                   double& deviation) const {
    const Flow& flow = *lastLevelFlow_;
    component.number = c.number;
    const std::size_t width = component.columns();
    const std::vector<int>& vertices = flow.componentVertices(c.number);
    std::vector<double> parts;  // by local vertex, column after column
    if (width > 1) {
        SolveOutcome outcome;
        parts = flow.componentPotentialsOf(c.number, inflows, width, outcome);
    }
    std::vector<double> weights;
    weights.reserve(vertices.size());
    for (int v : vertices) weights.push_back(c.weights.at(flow.vertexNames()[v]));
    std::vector<std::size_t> order(vertices.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (weights[a] != weights[b]) return weights[a] > weights[b];
        return flow.vertexNames()[vertices[a]] < flow.vertexNames()[vertices[b]];
    });
    const std::size_t n = vertices.size();
    component.nodes.reserve(n);
    component.parts.reserve(n * width);
    for (std::size_t k : order) {
        const auto v = static_cast<std::size_t>(vertices[k]);
        const double potential = flow.potentials()[v];
        component.nodes.push_back({flow.vertexNames()[v], weights[k], potential});
        if (width < 2) {
            if (width == 1) component.parts.push_back(potential);
            continue;
        }
        const auto local = static_cast<std::size_t>(flow.localPositions()[v]);
        double sum = 0;
        for (std::size_t p = 0; p < width; ++p) {
            component.parts.push_back(parts[p * n + local]);
            sum += parts[p * n + local];
        }
        deviation = std::max(deviation, std::abs(sum - potential));
    }
}

std::vector<GapTerm> gapTerms(const PotentialSplit&, const SplitComponent& component, std::size_t rank) {
    const std::size_t width = component.columns();
    std::vector<GapTerm> terms;
    for (std::size_t p = 0; p < width; ++p) {
        const double amount = component.parts[rank * width + p] - component.parts[(rank + 1) * width + p];
        if (amount != 0) terms.push_back({p, amount});
    }
    std::stable_sort(terms.begin(), terms.end(), [](const GapTerm& a, const GapTerm& b) { return a.amount > b.amount; });
    return terms;
}
