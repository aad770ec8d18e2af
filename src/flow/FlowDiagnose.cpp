#include "flow/FlowDiagnose.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "flow/Flow.h"
#include "flow/Judgements.h"
#include "flow/sparseLaplace.h"
#include "text/Threads.h"

namespace {

// Where each arc of the flow went: per result component, its flow arcs ascending (an arc's
// place in that list is its place among the component's arcs).
struct ArcPlaces {
    std::vector<std::vector<std::size_t>> arcsOf;
};

ArcPlaces placeArcs(const Flow& flow, const FlowResult& result) {
    std::vector<int> slot(flow.vertexNames().size() + flow.vertexCount() + 1, -1);
    for (std::size_t i = 0; i < result.components.size(); ++i) {
        for (int v : flow.componentVertices(result.components[i].number)) {
            if (static_cast<std::size_t>(v) >= slot.size()) slot.resize(static_cast<std::size_t>(v) + 1, -1);
            slot[static_cast<std::size_t>(v)] = static_cast<int>(i);
        }
    }
    auto slotOf = [&](std::size_t e) {
        const auto tail = static_cast<std::size_t>(flow.arcs().tails[e]);
        return tail < slot.size() ? slot[tail] : -1;
    };
    std::vector<std::size_t> counts(result.components.size(), 0);
    for (std::size_t e = 0; e < flow.arcCount(); ++e) {
        if (slotOf(e) >= 0) ++counts[static_cast<std::size_t>(slotOf(e))];
    }
    ArcPlaces places;
    places.arcsOf.resize(result.components.size());
    for (std::size_t i = 0; i < counts.size(); ++i) places.arcsOf[i].reserve(counts[i]);
    for (std::size_t e = 0; e < flow.arcCount(); ++e) {
        const int s = slotOf(e);
        if (s >= 0) places.arcsOf[static_cast<std::size_t>(s)].push_back(e);
    }
    return places;
}

// The solver of a component's Laplace system; the sparse one reads the component (which
// must outlive it) when called, and sets itself up once for all the columns it is given.
// Each call's outcome is kept in `outcome` (which must outlive the solver too) for the run's
// warnings.
LaplaceSolve componentSolver(const ComponentArcs& component, std::optional<SolveOutcome>& outcome) {
    LaplaceSolve solve;
    if (static_cast<std::size_t>(component.n) <= denseLaplaceLimit) {
        solve = denseLaplaceSolver(component);
    } else {
        solve = [&component](const Eigen::MatrixXd& B) {
            std::vector<std::pair<int, int>> arcs(component.tails.size());
            for (std::size_t e = 0; e < arcs.size(); ++e) arcs[e] = {component.tails[e], component.heads[e]};
            return solveSparseLaplaceColumns(component.n, arcs, component.weights, B);
        };
    }
    return [solve = std::move(solve), &outcome](const Eigen::MatrixXd& B) {
        LaplaceColumns solved = solve(B);
        outcome = outcome ? worseOf(*outcome, solved.outcome) : solved.outcome;
        return solved;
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
        const auto local = static_cast<std::size_t>(flow.localPositions()[v]);
        const auto at = static_cast<std::size_t>(v);
        d.vertices[local] = at < flow.vertexNames().size() ? flow.vertexNames()[at] : std::to_string(v);
        if (!labels.empty()) d.labels[local] = at < labels.size() ? labels[at] : d.vertices[local];
        x[static_cast<Eigen::Index>(local)] = flow.potentials()[at];
    }
    ComponentArcs c{n, {}, {}, {}};
    c.tails.reserve(arcIds.size());
    c.heads.reserve(arcIds.size());
    c.values.reserve(arcIds.size());
    for (std::size_t e : arcIds) {
        c.tails.push_back(flow.localPositions()[flow.arcs().tails[e]]);
        c.heads.push_back(flow.localPositions()[flow.arcs().heads[e]]);
        c.values.push_back(flow.arcs().values[e]);
        if (flow.arcs().weighted()) c.weights.push_back(flow.arcs().weights[e]);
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

// One component's diagnosis in the making: its arcs and potentials in local order, and the
// two halves of its diagnosis, which need nothing of each other.
struct ComponentWork {
    ComponentArcs arcs;
    Eigen::VectorXd x;
    ComponentDiagnostics d;
    Checked<Diagnosis> shape = Diagnosis();
    Checked<std::vector<Judgement>> worst = std::vector<Judgement>();
};

ComponentWork startComponent(const Flow& flow, const std::vector<int>& vertices,
                             const std::vector<std::size_t>& arcIds, const std::vector<std::string>& labels) {
    ComponentWork w;
    w.arcs = gather(flow, vertices, arcIds, labels, w.d, w.x);
    return w;
}

// The half with the solves: the worst judgements, as many as the bound on their work allows
// (those left out counted).
void solveComponent(ComponentWork& w, const DiagnoseOptions& options) {
    if (w.arcs.values.empty()) return;
    const std::size_t arcs = w.arcs.values.size();
    const int k = diagnosedWorst(arcs, options);
    const auto asked = static_cast<std::size_t>(std::max(options.worst, 0));
    w.d.worstLeftOut = std::min(asked, arcs) - std::min(static_cast<std::size_t>(k), arcs);
    w.worst = worstJudgements(w.arcs, w.x, componentSolver(w.arcs, w.d.solve), k);
}

// The other half: the index, reversals and cycles, and every arc's residual.
void shapeComponent(ComponentWork& w, int k) {
    if (!w.arcs.values.empty()) w.shape = diagnoseShape(w.arcs, w.x, k);
    const ComponentArcs& c = w.arcs;
    const Eigen::VectorXd r = residuals(c, w.x);
    w.d.arcs.reserve(c.values.size());
    for (std::size_t e = 0; e < c.values.size(); ++e) {
        const double value = c.values[e];
        const double residual = r[static_cast<Eigen::Index>(e)];
        w.d.arcs.push_back({c.tails[e], c.heads[e], value, value - residual, residual, 0, 0});
    }
}

// The halves joined; a failed check of the input is the error to tell before a failed solve.
ComponentDiagnostics finishComponent(ComponentWork& w) {
    if (const auto* error = std::get_if<JudgementError>(&w.shape)) {
        w.d.error = error->message;
    } else if (const auto* failed = std::get_if<JudgementError>(&w.worst)) {
        w.d.error = failed->message;
    } else {
        Diagnosis& diagnosis = std::get<Diagnosis>(w.shape);
        diagnosis.worst = std::move(std::get<std::vector<Judgement>>(w.worst));
        enterDiagnosis(diagnosis, w.d);
    }
    return std::move(w.d);
}

struct PairKey {
    int lo;
    int hi;
    bool operator<(const PairKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
};

// The judgements grouped by the flow arc they went to: those of arc e are
// order[start[e] .. start[e + 1]), in load order; a counting sort of `arcOf` (-1: no arc).
struct SourcesByArc {
    std::vector<std::size_t> start;
    std::vector<int> order;
};

SourcesByArc groupByArc(const std::vector<int>& arcOf, std::size_t arcCount) {
    SourcesByArc byArc{std::vector<std::size_t>(arcCount + 1, 0), {}};
    for (int e : arcOf) {
        if (e >= 0) ++byArc.start[static_cast<std::size_t>(e) + 1];
    }
    for (std::size_t e = 0; e < arcCount; ++e) byArc.start[e + 1] += byArc.start[e];
    byArc.order.resize(byArc.start[arcCount]);
    std::vector<std::size_t> next(byArc.start.begin(), byArc.start.end() - 1);
    for (std::size_t s = 0; s < arcOf.size(); ++s) {
        if (arcOf[s] >= 0) byArc.order[next[static_cast<std::size_t>(arcOf[s])]++] = static_cast<int>(s);
    }
    return byArc;
}

// The flow's arcs in pair order, equal pairs in arc order: as aggregation leaves them, else
// (arcs kept as loaded, "undef") sorted.
template <class Key>
std::vector<std::size_t> arcsInPairOrder(std::size_t count, Key arcKey) {
    std::vector<std::size_t> arcs(count);
    std::iota(arcs.begin(), arcs.end(), 0);
    auto before = [&arcKey](std::size_t a, std::size_t b) { return arcKey(a) < arcKey(b); };
    if (!std::is_sorted(arcs.begin(), arcs.end(), before)) std::stable_sort(arcs.begin(), arcs.end(), before);
    return arcs;
}

// The flow arc of every judgement (-1 for none): with "sum" or "average" every judgement on a
// pair goes to the pair's merged arc; otherwise the pair's arcs and judgements match in order.
// Each judgement's pair is looked up among the arcs of its lower end.
std::vector<int> matchSources(const Flow& flow, const std::vector<ArcSource>& sources) {
    auto arcKey = [&flow](std::size_t e) {
        return PairKey{std::min(flow.arcs().tails[e], flow.arcs().heads[e]), std::max(flow.arcs().tails[e], flow.arcs().heads[e])};
    };
    const bool merged = flow.aggregation() == "sum" || flow.aggregation() == "average";
    const std::vector<std::size_t> arcs = arcsInPairOrder(flow.arcCount(), arcKey);
    int largestLow = -1;
    for (std::size_t e : arcs) largestLow = std::max(largestLow, arcKey(e).lo);
    std::vector<std::size_t> lowStart(static_cast<std::size_t>(largestLow) + 2, 0);
    std::vector<int> highs(arcs.size());  // the higher ends, in pair order: the searches read only these
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const PairKey key = arcKey(arcs[i]);
        ++lowStart[static_cast<std::size_t>(key.lo) + 1];
        highs[i] = key.hi;
    }
    std::partial_sum(lowStart.begin(), lowStart.end(), lowStart.begin());
    std::vector<std::size_t> taken(merged ? 0 : arcs.size(), 0);  // judgements matched to each pair so far
    std::vector<int> arcOf(sources.size(), -1);
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const int lo = std::min(sources[s].tail, sources[s].head);
        const int hi = std::max(sources[s].tail, sources[s].head);
        if (lo < 0 || lo > largestLow) continue;
        const auto first = highs.begin() + static_cast<std::ptrdiff_t>(lowStart[static_cast<std::size_t>(lo)]);
        const auto last = highs.begin() + static_cast<std::ptrdiff_t>(lowStart[static_cast<std::size_t>(lo) + 1]);
        const auto from = std::lower_bound(first, last, hi);
        if (from == last || *from != hi) continue;
        const auto at = static_cast<std::size_t>(from - highs.begin());
        if (merged) {
            arcOf[s] = static_cast<int>(arcs[at]);
            continue;
        }
        const auto pairArcs = static_cast<std::size_t>(std::upper_bound(from, last, hi) - from);
        arcOf[s] = static_cast<int>(arcs[at + std::min(taken[at]++, pairArcs - 1)]);
    }
    return arcOf;
}

// A component's own table of the parents its judgements name, entered at first use: `owner`
// and `local` (by index into the flow's parents) say which component entered a parent last,
// and where.
struct ParentTable {
    std::vector<int> owner;
    std::vector<int> local;

    int enter(int parent, int component, const std::vector<std::string>& parents, std::vector<std::string>& entered) {
        if (parent < 0) return -1;
        const auto p = static_cast<std::size_t>(parent);
        if (owner[p] != component) {
            owner[p] = component;
            local[p] = static_cast<int>(entered.size());
            entered.push_back(parents[p]);
        }
        return local[p];
    }
};

// The judgements of one component's arcs, arc by arc, gathered apart from the component's
// diagnosis (the two are made side by side) and entered into it after.
struct ComponentSources {
    std::vector<JudgementSource> sources;
    std::vector<std::string> parents;
    std::vector<std::size_t> counts;  // per arc of the component, in its order
};

ComponentSources componentSources(const Flow& flow, const FlowSources& sources, const SourcesByArc& byArc,
                                  const std::vector<std::size_t>& arcs, int component, ParentTable& table) {
    const bool average = flow.aggregation() == "average";
    ComponentSources out;
    out.counts.resize(arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) out.counts[i] = byArc.start[arcs[i] + 1] - byArc.start[arcs[i]];
    out.sources.reserve(std::accumulate(out.counts.begin(), out.counts.end(), std::size_t{0}));
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const std::size_t e = arcs[i];
        const double divisor = average ? static_cast<double>(out.counts[i]) : 1.0;
        for (std::size_t m = byArc.start[e]; m < byArc.start[e + 1]; ++m) {
            const ArcSource& s = sources.judgements[static_cast<std::size_t>(byArc.order[m])];
            const double sign = s.tail == flow.arcs().tails[e] ? 1.0 : -1.0;
            out.sources.push_back({table.enter(s.parent, component, sources.parents, out.parents),
                                   flow.localPositions()[s.tail], flow.localPositions()[s.head], s.line, s.written,
                                   sign * s.scale / divisor, s.normLimit});
        }
    }
    return out;
}

// The judgements of every component's arcs, by component.
std::vector<ComponentSources> sourcesByComponent(const Flow& flow, const FlowSources& sources,
                                                 const ArcPlaces& places) {
    const SourcesByArc byArc = groupByArc(matchSources(flow, sources.judgements), flow.arcCount());
    ParentTable table{std::vector<int>(sources.parents.size(), -1), std::vector<int>(sources.parents.size(), -1)};
    std::vector<ComponentSources> out;
    out.reserve(places.arcsOf.size());
    for (std::size_t c = 0; c < places.arcsOf.size(); ++c) {
        out.push_back(componentSources(flow, sources, byArc, places.arcsOf[c], static_cast<int>(c), table));
    }
    return out;
}

// Enters a component's judgements into its diagnosis: each arc's share of the list.
void enterSources(ComponentSources judged, const WrittenScale& written, ComponentDiagnostics& d) {
    d.written = written;
    d.sources = std::move(judged.sources);
    d.parents = std::move(judged.parents);
    std::size_t first = 0;
    for (std::size_t i = 0; i < judged.counts.size(); ++i) {
        if (judged.counts[i] == 0) continue;
        d.arcs[i].firstSource = first;
        d.arcs[i].sourceCount = judged.counts[i];
        first += judged.counts[i];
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

// Flows with fewer arcs are diagnosed on one thread: a second would cost more than it saves.
constexpr std::size_t sideBySideArcs = 50000;

}  // namespace

int diagnosedWorst(std::size_t arcs, const DiagnoseOptions& options) {
    const std::size_t affordable = arcs == 0 ? options.leaveOneOutArcs : options.leaveOneOutArcs / arcs;
    const int bounded = static_cast<int>(std::min<std::size_t>(affordable, static_cast<std::size_t>(INT_MAX)));
    return std::min(options.worst, std::max(bounded, kAlwaysDiagnosed));
}

void diagnoseFlow(const Flow& flow, FlowResult& result, const DiagnoseOptions& options, const FlowSources& sources,
                  const std::vector<std::string>& labels) {
    const int k = options.worst;
    const ArcPlaces places = placeArcs(flow, result);
    std::vector<ComponentWork> work;
    work.reserve(result.components.size());
    for (std::size_t i = 0; i < result.components.size(); ++i) {
        const std::vector<int>& vertices = flow.componentVertices(result.components[i].number);
        work.push_back(startComponent(flow, vertices, places.arcsOf[i], labels));
    }
    std::vector<ComponentSources> judged;
    // The solves on one side; the rest of the diagnosis and the tracing of judgements to arcs
    // on the other.
    sideBySide(
        flow.arcCount() >= sideBySideArcs, [&] { for (ComponentWork& w : work) solveComponent(w, options); },
        [&] {
            for (ComponentWork& w : work) shapeComponent(w, k);
            if (!sources.judgements.empty()) judged = sourcesByComponent(flow, sources, places);
        });
    for (std::size_t i = 0; i < work.size(); ++i) result.components[i].diagnostics = finishComponent(work[i]);
    if (sources.judgements.empty()) return;
    for (std::size_t i = 0; i < result.components.size(); ++i) {
        enterSources(std::move(judged[i]), sources.written, *result.components[i].diagnostics);
        writtenImplied(*result.components[i].diagnostics);
    }
}

double flowAgreement(const Flow& flow, const std::map<std::string, double>& potentials) {
    std::vector<double> values;
    std::vector<double> differences;
    for (std::size_t e = 0; e < flow.arcCount(); ++e) {
        const auto tail = static_cast<std::size_t>(flow.arcs().tails[e]);
        const auto head = static_cast<std::size_t>(flow.arcs().heads[e]);
        if (tail >= flow.vertexNames().size() || head >= flow.vertexNames().size()) continue;
        auto t = potentials.find(flow.vertexNames()[tail]);
        auto h = potentials.find(flow.vertexNames()[head]);
        if (t == potentials.end() || h == potentials.end()) continue;
        values.push_back(flow.arcs().values[e]);
        differences.push_back(h->second - t->second);
    }
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const Eigen::Map<const Eigen::VectorXd> member(values.data(), static_cast<Eigen::Index>(values.size()));
    const Eigen::Map<const Eigen::VectorXd> group(differences.data(), static_cast<Eigen::Index>(differences.size()));
    Checked<double> angle = agreementAngle(member, group);
    return std::holds_alternative<double>(angle) ? std::get<double>(angle) : std::numeric_limits<double>::quiet_NaN();
}
