#include "flow/FlowDiagnose.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "flow/Flow.h"
#include "flow/Judgements.h"
#include "flow/sparseLaplace.h"

namespace {

// Where each arc of the flow went: the component (index into the result's components, -1
// for none) and its place among that component's arcs.
struct ArcPlaces {
    std::vector<int> component;
    std::vector<std::size_t> local;
    std::vector<std::vector<std::size_t>> arcsOf;  // per result component, its flow arcs ascending
};

ArcPlaces placeArcs(const Flow& flow, const FlowResult& result) {
    std::vector<int> slot(flow.vnames_.size() + flow.Nnum_ + 1, -1);
    for (std::size_t i = 0; i < result.components.size(); ++i) {
        for (int v : flow.components_.at(result.components[i].number)) {
            if (static_cast<std::size_t>(v) >= slot.size()) slot.resize(static_cast<std::size_t>(v) + 1, -1);
            slot[static_cast<std::size_t>(v)] = static_cast<int>(i);
        }
    }
    ArcPlaces places;
    places.component.assign(flow.Enum_, -1);
    places.local.assign(flow.Enum_, 0);
    places.arcsOf.resize(result.components.size());
    for (std::size_t e = 0; e < flow.Enum_; ++e) {
        const auto tail = static_cast<std::size_t>(flow.idxout_[e]);
        const int s = tail < slot.size() ? slot[tail] : -1;
        if (s < 0) continue;
        auto& list = places.arcsOf[static_cast<std::size_t>(s)];
        places.component[e] = s;
        places.local[e] = list.size();
        list.push_back(e);
    }
    return places;
}

// The solver of a component's Laplace system; the sparse one reads the component (which
// must outlive it) when called, and sets itself up once for all the columns it is given.
LaplaceSolve componentSolver(const ComponentArcs& component) {
    if (static_cast<std::size_t>(component.n) <= denseLaplaceLimit) return denseLaplaceSolver(component);
    return [&component](const Eigen::MatrixXd& B) {
        std::vector<std::pair<int, int>> arcs(component.tails.size());
        for (std::size_t e = 0; e < arcs.size(); ++e) arcs[e] = {component.tails[e], component.heads[e]};
        return solveSparseLaplaceColumns(component.n, arcs, B);
    };
}

// The component's vertices, labels and potentials in local order, and its arcs.
ComponentArcs gather(const Flow& flow, const std::vector<int>& vertices, const std::vector<std::size_t>& arcIds,
                     const std::vector<std::string>& labels, ComponentDiagnostics& d, Eigen::VectorXd& x) {
    const auto n = static_cast<int>(vertices.size());
    d.vertices.assign(vertices.size(), "");
    if (!labels.empty()) d.labels.assign(vertices.size(), "");
    x.resize(n);
    for (int v : vertices) {
        const auto local = static_cast<std::size_t>(flow.localPosition_[v]);
        const auto at = static_cast<std::size_t>(v);
        d.vertices[local] = at < flow.vnames_.size() ? flow.vnames_[at] : std::to_string(v);
        if (!labels.empty()) d.labels[local] = at < labels.size() ? labels[at] : d.vertices[local];
        x[static_cast<Eigen::Index>(local)] = flow.potential_[at];
    }
    ComponentArcs c{n, {}, {}, {}};
    c.tails.reserve(arcIds.size());
    c.heads.reserve(arcIds.size());
    c.values.reserve(arcIds.size());
    for (std::size_t e : arcIds) {
        c.tails.push_back(flow.localPosition_[flow.idxout_[e]]);
        c.heads.push_back(flow.localPosition_[flow.idxin_[e]]);
        c.values.push_back(flow.df_[e]);
    }
    return c;
}

void enterDiagnosis(const Diagnosis& diagnosis, ComponentDiagnostics& d) {
    d.index = diagnosis.index;
    for (const Judgement& j : diagnosis.worst) {
        WorstJudgement w;
        w.arc = static_cast<std::size_t>(j.arc);
        w.resistance = j.resistance;
        w.bridge = j.bridge;
        w.implied = j.implied;
        w.revisedIndex = j.revisedIndex;
        d.worst.push_back(std::move(w));
    }
    for (const Reversal& r : diagnosis.reversals) d.reversals.push_back(static_cast<std::size_t>(r.arc));
    for (const Cycle& cycle : diagnosis.cycles) {
        CycleDiagnostic out;
        out.vertices = cycle.vertices;
        out.arcs.assign(cycle.arcs.begin(), cycle.arcs.end());
        out.gain = cycle.gain;
        d.cycles.push_back(std::move(out));
    }
}

ComponentDiagnostics diagnoseComponent(const Flow& flow, const std::vector<int>& vertices,
                                       const std::vector<std::size_t>& arcIds, const std::vector<std::string>& labels,
                                       int k) {
    ComponentDiagnostics d;
    Eigen::VectorXd x;
    const ComponentArcs c = gather(flow, vertices, arcIds, labels, d, x);
    // The diagnosis first: its solves' working memory is given back before the arcs' table
    // is written.
    if (!arcIds.empty()) {
        Checked<Diagnosis> diagnosis = diagnose(c, x, componentSolver(c), k);
        if (const auto* error = std::get_if<JudgementError>(&diagnosis)) {
            d.error = error->message;
        } else {
            enterDiagnosis(std::get<Diagnosis>(diagnosis), d);
        }
    }
    const Eigen::VectorXd r = residuals(c, x);
    d.arcs.reserve(arcIds.size());
    for (std::size_t e = 0; e < arcIds.size(); ++e) {
        const double value = c.values[e];
        const double residual = r[static_cast<Eigen::Index>(e)];
        d.arcs.push_back({c.tails[e], c.heads[e], value, value - residual, residual, 0, 0});
    }
    return d;
}

struct PairKey {
    int lo;
    int hi;
    bool operator<(const PairKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    bool operator==(const PairKey& o) const { return lo == o.lo && hi == o.hi; }
};

// The indexes 0 .. count-1 ordered by key, equal keys in index order.
template <class Key>
std::vector<std::size_t> orderBy(std::size_t count, Key key) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    auto before = [&key](std::size_t a, std::size_t b) {
        const PairKey x = key(a);
        const PairKey y = key(b);
        return x < y || (x == y && a < b);
    };
    if (!std::is_sorted(order.begin(), order.end(), before)) std::sort(order.begin(), order.end(), before);
    return order;
}

// The judgements ordered by their pair (lo, hi), equal pairs in load order: two counting
// passes, by hi then by lo, O(judgements + vertices).
std::vector<std::size_t> pairOrder(const std::vector<ArcSource>& sources) {
    int largest = 0;
    for (const ArcSource& s : sources) largest = std::max({largest, s.tail, s.head});
    const auto keys = static_cast<std::size_t>(largest) + 1;
    auto pass = [&](const std::vector<std::size_t>& in, bool byLow) {
        auto key = [&](std::size_t i) {
            const ArcSource& s = sources[i];
            return static_cast<std::size_t>(byLow ? std::min(s.tail, s.head) : std::max(s.tail, s.head));
        };
        std::vector<std::size_t> start(keys + 1, 0);
        for (std::size_t i : in) ++start[key(i) + 1];
        for (std::size_t v = 0; v < keys; ++v) start[v + 1] += start[v];
        std::vector<std::size_t> out(in.size());
        for (std::size_t i : in) out[start[key(i)]++] = i;
        return out;
    };
    std::vector<std::size_t> order(sources.size());
    std::iota(order.begin(), order.end(), 0);
    return pass(pass(order, false), true);
}

// The (arc, source) pairs ordered by arc, sources in order within an arc: a counting sort.
std::vector<std::pair<std::size_t, std::size_t>> byArc(std::vector<std::pair<std::size_t, std::size_t>> matches,
                                                        std::size_t arcCount) {
    std::vector<std::size_t> start(arcCount + 1, 0);
    for (const auto& m : matches) ++start[m.first + 1];
    for (std::size_t e = 0; e < arcCount; ++e) start[e + 1] += start[e];
    std::vector<std::pair<std::size_t, std::size_t>> ordered(matches.size());
    for (const auto& m : matches) ordered[start[m.first]++] = m;
    return ordered;
}

// (flow arc, source) for every judgement: with "sum" or "average" every judgement on a pair
// goes to the pair's merged arc; otherwise the pair's arcs and judgements match in order.
std::vector<std::pair<std::size_t, std::size_t>> matchSources(const Flow& flow, const std::vector<ArcSource>& sources) {
    auto arcKey = [&flow](std::size_t e) {
        return PairKey{std::min(flow.idxout_[e], flow.idxin_[e]), std::max(flow.idxout_[e], flow.idxin_[e])};
    };
    auto sourceKey = [&sources](std::size_t s) {
        return PairKey{std::min(sources[s].tail, sources[s].head), std::max(sources[s].tail, sources[s].head)};
    };
    const bool merged = flow.aggmethod_ == "sum" || flow.aggmethod_ == "average";
    const std::vector<std::size_t> arcs = orderBy(flow.Enum_, arcKey);
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    matches.reserve(sources.size());
    if (merged) {  // one arc per pair: the judgements in pair order, walked beside the arcs
        const std::vector<std::size_t> judged = pairOrder(sources);
        std::size_t a = 0;
        for (std::size_t s : judged) {
            const PairKey key = sourceKey(s);
            while (a < arcs.size() && arcKey(arcs[a]) < key) ++a;
            if (a < arcs.size() && arcKey(arcs[a]) == key) matches.emplace_back(arcs[a], s);
        }
        return byArc(std::move(matches), flow.Enum_);
    }
    const std::vector<std::size_t> judged = orderBy(sources.size(), sourceKey);
    std::size_t s = 0;
    for (std::size_t a = 0; a < arcs.size();) {
        const PairKey key = arcKey(arcs[a]);
        std::size_t aEnd = a;
        while (aEnd < arcs.size() && arcKey(arcs[aEnd]) == key) ++aEnd;
        while (s < judged.size() && sourceKey(judged[s]) < key) ++s;
        std::size_t sEnd = s;
        while (sEnd < judged.size() && sourceKey(judged[sEnd]) == key) ++sEnd;
        for (std::size_t i = s; i < sEnd; ++i) matches.emplace_back(arcs[std::min(a + (i - s), aEnd - 1)], judged[i]);
        a = aEnd;
        s = sEnd;
    }
    return byArc(std::move(matches), flow.Enum_);
}

void attachSources(const Flow& flow, const std::vector<ArcSource>& sources, const ArcPlaces& places,
                   FlowResult& result) {
    const bool average = flow.aggmethod_ == "average";
    const auto matches = matchSources(flow, sources);
    std::vector<std::size_t> counts(result.components.size(), 0);
    for (const auto& match : matches) {
        const int slot = places.component[match.first];
        if (slot >= 0) ++counts[static_cast<std::size_t>(slot)];
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (result.components[i].diagnostics) result.components[i].diagnostics->sources.reserve(counts[i]);
    }
    for (std::size_t m = 0; m < matches.size();) {
        const std::size_t e = matches[m].first;
        std::size_t end = m;
        while (end < matches.size() && matches[end].first == e) ++end;
        const int slot = places.component[e];
        if (slot >= 0 && result.components[static_cast<std::size_t>(slot)].diagnostics) {
            ComponentDiagnostics& d = *result.components[static_cast<std::size_t>(slot)].diagnostics;
            ArcDiagnostic& arc = d.arcs[places.local[e]];
            arc.firstSource = d.sources.size();
            arc.sourceCount = end - m;
            const double count = average ? static_cast<double>(end - m) : 1.0;
            for (std::size_t i = m; i < end; ++i) {
                const ArcSource& s = sources[matches[i].second];
                const double sign = s.tail == flow.idxout_[e] ? 1.0 : -1.0;
                d.sources.push_back({s.parent, flow.localPosition_[s.tail], flow.localPosition_[s.head], s.written,
                                     sign * s.scale / count, s.normLimit});
            }
        }
        m = end;
    }
}

// The value each judgement of a worst arc would be written as for the arc to take its implied value.
void writtenImplied(ComponentDiagnostics& d) {
    for (WorstJudgement& w : d.worst) {
        const ArcDiagnostic& arc = d.arcs[w.arc];
        if (!w.implied) continue;
        for (std::size_t i = 0; i < arc.sourceCount; ++i) {
            const JudgementSource& s = d.sources[arc.firstSource + i];
            const double written = s.written + (*w.implied - arc.value) / s.share;
            const bool normed = s.normLimit > 0 && (std::abs(s.written) >= s.normLimit || std::abs(written) > s.normLimit);
            w.writtenImplied.push_back(s.share != 0 && !normed ? written : std::numeric_limits<double>::quiet_NaN());
        }
    }
}

}  // namespace

void diagnoseFlow(const Flow& flow, FlowResult& result, int k, const std::vector<ArcSource>& sources,
                  const std::vector<std::string>& labels) {
    const ArcPlaces places = placeArcs(flow, result);
    for (std::size_t i = 0; i < result.components.size(); ++i) {
        const std::vector<int>& vertices = flow.components_.at(result.components[i].number);
        result.components[i].diagnostics = diagnoseComponent(flow, vertices, places.arcsOf[i], labels, k);
    }
    if (sources.empty()) return;
    attachSources(flow, sources, places, result);
    for (ComponentResult& component : result.components) writtenImplied(*component.diagnostics);
}

double flowAgreement(const Flow& flow, const std::map<std::string, double>& potentials) {
    std::vector<double> values;
    std::vector<double> differences;
    for (std::size_t e = 0; e < flow.Enum_; ++e) {
        const auto tail = static_cast<std::size_t>(flow.idxout_[e]);
        const auto head = static_cast<std::size_t>(flow.idxin_[e]);
        if (tail >= flow.vnames_.size() || head >= flow.vnames_.size()) continue;
        auto t = potentials.find(flow.vnames_[tail]);
        auto h = potentials.find(flow.vnames_[head]);
        if (t == potentials.end() || h == potentials.end()) continue;
        values.push_back(flow.df_[e]);
        differences.push_back(h->second - t->second);
    }
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const Eigen::Map<const Eigen::VectorXd> member(values.data(), static_cast<Eigen::Index>(values.size()));
    const Eigen::Map<const Eigen::VectorXd> group(differences.data(), static_cast<Eigen::Index>(differences.size()));
    Checked<double> angle = agreementAngle(member, group);
    return std::holds_alternative<double>(angle) ? std::get<double>(angle) : std::numeric_limits<double>::quiet_NaN();
}
