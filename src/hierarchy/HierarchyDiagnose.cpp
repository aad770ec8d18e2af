// The diagnosis of a solved level flow, with every arc traced back to the parents'
// judgements it was made of (as written, before the flow norm and the parent's judgementScale).
#include <algorithm>
#include <cmath>

#include "hierarchy/Hierarchy.h"

// Gathers the raw judgements behind a level's flow and hands them, with readable vertex labels, to
// the flow diagnosis. Each judgement keeps its value as entered next to the multiplier that turns
// it into its share of the flow, so a finding can be traced back to its source. A level with no
// recorded parents yields empty sources. diagnoseLevel adds the labels and passes everything to
// diagnoseFlow along with the result.
FlowSources Hierarchy::levelSources(int level) const {
    FlowSources sources;
    auto parents = levelParents_.find(level);
    if (parents == levelParents_.end()) return sources;
    std::size_t count = 0;
    for (int parent : parents->second) {
        auto arcs = preferences_.find(parent);
        if (arcs != preferences_.end()) count += arcs->second.arcs().values.size();
    }
    sources.judgements.reserve(count);
    sources.written = {scale_, base_, largestJudgement()};
    for (int parent : parents->second) {
        auto arcs = preferences_.find(parent);
        if (arcs == preferences_.end()) continue;
        const double weight = judgementScale(parent);
        const Edgelist& list = arcs->second;
        // normalizedValues scales by norm / max|value| when both are positive.
        double factor = 1;
        // Stays 0 unless the parent has a positive flow norm. With norm 2 and values -4 and 1,
        // largest is 4 and factor 0.5; a weight of 0.3 then gives each judgement the multiplier
        // 0.15.
        double largest = 0;
        auto norm = flowNorms_.find(parent);
        if (norm != flowNorms_.end() && norm->second > 0) {
            for (double f : list.arcs().values) largest = std::max(largest, std::abs(f));
            if (largest > 0) factor = norm->second / largest;
        }
        // Index into sources.parents, not into the level's parent list: parents without judgements
        // are skipped above.
        const auto judged = static_cast<int>(sources.parents.size());
        sources.parents.push_back(idx2pos_.at(static_cast<std::size_t>(parent)));
        auto written = judgementLines_.find(parent);
        const std::vector<std::uint32_t>* lines = written == judgementLines_.end() ? nullptr : &written->second;
        for (std::size_t i = 0; i < list.arcs().values.size(); ++i) {
            // 0 stands for no recorded line, also when the line list is shorter than the arcs.
            const std::uint32_t line = lines && i < lines->size() ? (*lines)[i] : 0;
            sources.judgements.push_back({list.arcs().tails[i], list.arcs().heads[i], judged, line, list.arcs().values[i],
                                          factor * weight, largest});
        }
    }
    return sources;
}

void Hierarchy::diagnoseLevel(int level, const Flow& flow, const DiagnoseOptions& options, FlowResult& result) const {
    std::vector<std::string> labels;
    labels.reserve(flow.vertexNames().size());
    for (const std::string& position : flow.vertexNames()) labels.push_back(positionName(position));
    diagnoseFlow(flow, result, options, levelSources(level), labels);
}
