#include "analyses/joinedSources.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

using Pair = std::pair<int, int>;

Pair pairOf(const ArcSource& s) { return {std::min(s.tail, s.head), std::max(s.tail, s.head)}; }

// The index of a parent in the joined table of parents, entered at its first use.
int parentIndex(const std::string& name, std::vector<std::string>& parents, std::map<std::string, int>& index) {
    const auto [at, added] = index.emplace(name, static_cast<int>(parents.size()));
    if (added) parents.push_back(name);
    return at->second;
}

// The part's parents in the joined table: "label/parent", or the label alone where they are
// the same or the judgement names no parent (the last entry).
std::vector<int> joinedParents(const JoinedPart& part, std::vector<std::string>& parents,
                               std::map<std::string, int>& index) {
    std::vector<int> joined;
    for (const std::string& p : part.sources.parents) {
        joined.push_back(parentIndex(p == part.label || p.empty() ? part.label : part.label + "/" + p, parents, index));
    }
    joined.push_back(parentIndex(part.label, parents, index));
    return joined;
}

// The part's judgements on the joined vertices (those whose ends the joined flow lacks left
// out), their parents in the joined table by `parentsOf` (joinedParents).
std::vector<ArcSource> mapped(const JoinedPart& part, const std::unordered_map<std::string, int>& index,
                              const std::vector<int>& parentsOf) {
    std::vector<ArcSource> out;
    out.reserve(part.sources.judgements.size());
    auto at = [&](int v) {
        const auto k = static_cast<std::size_t>(v);
        if (k >= part.names.size()) return -1;
        auto found = index.find(part.names[k]);
        return found == index.end() ? -1 : found->second;
    };
    for (ArcSource s : part.sources.judgements) {
        s.tail = at(s.tail);
        s.head = at(s.head);
        if (s.tail < 0 || s.head < 0) continue;
        s.parent = s.parent < 0 ? parentsOf.back() : parentsOf.at(static_cast<std::size_t>(s.parent));
        out.push_back(s);
    }
    return out;
}

}  // namespace

FlowSources joinSources(const std::vector<JoinedPart>& parts, const std::vector<std::string>& names,
                        const std::string& method) {
    std::unordered_map<std::string, int> index;
    for (std::size_t v = 0; v < names.size(); ++v) index.emplace(names[v], static_cast<int>(v));
    FlowSources out;
    std::map<std::string, int> parentIndexes;
    std::vector<std::vector<ArcSource>> byPart;
    std::vector<std::map<Pair, int>> countInPart;  // judgements per pair, per part
    std::map<Pair, int> total;                     // judgements per pair
    std::map<Pair, int> arcsOn;                    // the parts' arcs on the pair, before joining
    for (const JoinedPart& part : parts) {
        // The first part's scale, and the largest judgement of any.
        if (&part == &parts.front()) out.written = part.sources.written;
        out.written.largest = std::max(out.written.largest, part.sources.written.largest);
        byPart.push_back(mapped(part, index, joinedParents(part, out.parents, parentIndexes)));
        std::map<Pair, int>& counts = countInPart.emplace_back();
        for (const ArcSource& s : byPart.back()) ++counts[pairOf(s)];
        for (const auto& [pair, n] : counts) {
            total[pair] += n;
            arcsOn[pair] += part.method == "undef" ? n : 1;
            if (method == "undef" && part.method != "undef" && n > 1) return {};
        }
    }
    const bool averaged = method == "average";
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (ArcSource& s : byPart[p]) {
            const Pair pair = pairOf(s);
            double scale = s.scale * parts[p].weight;
            if (parts[p].method == "average") scale /= countInPart[p].at(pair);
            // diagnoseFlow shares an averaged arc among all its judgements alike; the joined
            // arc is the mean of the parts' arcs instead: one per pair of a part that merged
            // its judgements, one per judgement of a part that kept them ("undef").
            if (averaged) scale *= static_cast<double>(total.at(pair)) / arcsOn.at(pair);
            s.scale = scale;
            out.judgements.push_back(s);
        }
    }
    return out;
}
