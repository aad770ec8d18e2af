// --explain: every parent's judgements solved alone, and the last level's potentials split
// into one part per parent. A level's potentials are linear in its inflows, and its inflows
// are the sum of what each parent's scaled judgements give, so solving each parent's inflows
// alone on the level's graph splits every potential exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "hierarchy/Hierarchy.h"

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
    for (const auto& [parent, list] : preferences_) {
        if (list.arcCount() == 0) continue;
        const FlowResult* level = levelMadeBy(parent, solved);
        result.sets.push_back({position(parent), childLevel(parent),
                               level ? ownCopy(*level, parent) : judgementSet(parent, aggregation)});
    }
    const bool lastSolved = lastLevelFlow_ && !solved.levels.empty() && solved.levels.back().level == lastLevel_ &&
                            solved.levels.back().flow;
    if (lastSolved) result.split = splitLastLevel(aggregation, *solved.levels.back().flow);
    return result;
}

std::vector<double> Hierarchy::parentInflows(const std::vector<int>& parents, const std::string& aggregation) const {
    const std::size_t stride = lastLevelFlow_->inflows().size();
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
    std::vector<double> inflows(stride * parents.size(), 0.0);
    for (std::size_t j = 0; j < parents.size(); ++j) {
        const Arcs& arcs = preferences_.at(parents[j]).arcs();
        const std::vector<double> values = scaledJudgements(parents[j]);
        double* column = inflows.data() + j * stride;
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            double f = values[i] * arcs.weight(i);
            if (!pairs.empty()) {
                const auto [lo, hi] = std::minmax(arcs.tails[i], arcs.heads[i]);
                f /= pairCount(static_cast<std::uint64_t>(lo) * stride + static_cast<std::uint64_t>(hi));
            }
            column[arcs.heads[i]] += f;
            column[arcs.tails[i]] -= f;
        }
    }
    return inflows;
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
    const std::size_t stride = flow.inflows().size();
    std::vector<double> parts;
    if (parents.size() == 1) {
        parts = flow.potentials();  // one parent's judgements make the whole flow
    } else {
        SolveOutcome outcome;
        parts = flow.potentialsOf(parentInflows(parents, aggregation), parents.size(), outcome);
    }
    const std::size_t width = parents.size();
    for (const ComponentResult& c : level.components) {
        SplitComponent component;
        component.number = c.number;
        std::vector<int> vertices = flow.componentVertices(c.number);
        std::vector<double> weights;
        weights.reserve(vertices.size());
        for (int v : vertices) weights.push_back(c.weights.at(flow.vertexNames()[v]));
        std::vector<std::size_t> order(vertices.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (weights[a] != weights[b]) return weights[a] > weights[b];
            return flow.vertexNames()[vertices[a]] < flow.vertexNames()[vertices[b]];
        });
        component.nodes.reserve(vertices.size());
        component.parts.reserve(vertices.size() * width);
        for (std::size_t k : order) {
            const auto v = static_cast<std::size_t>(vertices[k]);
            const double potential = flow.potentials()[v];
            component.nodes.push_back({flow.vertexNames()[v], weights[k], potential});
            double sum = 0;
            for (std::size_t p = 0; p < width; ++p) {
                component.parts.push_back(parts[p * stride + v]);
                sum += parts[p * stride + v];
            }
            split.deviation = std::max(split.deviation, std::abs(sum - potential));
        }
        split.components.push_back(std::move(component));
    }
    return split;
}

std::vector<GapTerm> gapTerms(const PotentialSplit& split, const SplitComponent& component, std::size_t rank) {
    const std::size_t width = split.parents.size();
    std::vector<GapTerm> terms;
    for (std::size_t p = 0; p < width; ++p) {
        const double amount = component.parts[rank * width + p] - component.parts[(rank + 1) * width + p];
        if (amount != 0) terms.push_back({p, amount});
    }
    std::stable_sort(terms.begin(), terms.end(), [](const GapTerm& a, const GapTerm& b) { return a.amount > b.amount; });
    return terms;
}
