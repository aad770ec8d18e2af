#include "analyses/groupDraws.h"

#include <map>
#include <random>

#include "hierarchy/Draws.h"
#include "hierarchy/Hierarchy.h"
#include "text/Threads.h"

std::optional<PropagatedUncertainty> propagateGroup(const Flow& group, const FlowResult& joined,
                                                    const std::vector<MemberDraws>& members,
                                                    const UncertaintyOptions& options) {
    // An average's inflows depend on how many arcs share a pair.
    if (group.aggregation() == "average" || members.empty()) return std::nullopt;
    for (const MemberDraws& m : members) {
        if (!m.draws) return std::nullopt;
    }
    const std::shared_ptr<const DrawnLevel> drawn = prepareDrawnFlow(group);
    if (!drawn) return std::nullopt;
    std::map<std::string, int> vertexOf;
    const std::vector<std::string>& names = group.vertexNames();
    for (std::size_t v = 0; v < names.size(); ++v) vertexOf.emplace(names[v], static_cast<int>(v));
    // Each member's last-level vertex -> the group's vertex of its name (-1 for none).
    std::vector<std::vector<int>> toGroup;
    for (const MemberDraws& m : members) {
        std::vector<int>& map = toGroup.emplace_back();
        for (const std::string& name : m.names) {
            auto found = vertexOf.find(name);
            map.push_back(found == vertexOf.end() ? -1 : found->second);
        }
    }
    PropagatedUncertainty out;
    out.draws = options.draws;
    out.seed = options.seed;
    out.level = options.level;
    for (const ComponentResult& c : joined.components) {
        for (const auto& entry : c.weights) out.weights.push_back({entry.first, c.number, 0, 0, 0});
    }
    for (const MemberDraws& m : members) {
        if (!drawsNoise(*m.draws)) out.quietMembers.push_back(m.member->name());
    }
    const std::size_t n = out.weights.size();
    std::vector<double> samples(n * static_cast<std::size_t>(options.draws));  // draw-major
    // The draws one after another: each allocates its members' drawn levels, and with the
    // run's single allocator arena (driver/HeapTuning) threads drawing side by side wait on
    // its lock (15 threads took 9 times as long as one). Each draw takes its numbers from its
    // own seed and writes its own row, so the figures do not depend on the order.
    forEachIndex(options.draws, false, [&](std::ptrdiff_t d) {
        std::mt19937_64 random(drawSeed(options.seed, static_cast<std::uint64_t>(d)));
        std::vector<double> inflows(names.size(), 0.0);
        for (std::size_t k = 0; k < members.size(); ++k) {
            const std::vector<double> b = members[k].member->drawLastInflows(*members[k].draws, random);
            for (std::size_t v = 0; v < b.size() && v < toGroup[k].size(); ++v) {
                if (toGroup[k][v] >= 0) inflows[static_cast<std::size_t>(toGroup[k][v])] += members[k].weight * b[v];
            }
        }
        const NamedValues weights = drawnFlowWeights(*drawn, inflows, group.base());
        double* row = &samples[static_cast<std::size_t>(d) * n];
        for (std::size_t k = 0; k < n; ++k) {
            const auto w = weights.find(out.weights[k].vertex);
            row[k] = w == weights.end() ? 0.0 : w->second;
        }
    });
    summariseDraws(samples, options.draws, options.level, out.weights);
    return out;
}
