#include "report/JsonReport.h"

#include <cmath>
#include <ostream>

#include <nlohmann/json.hpp>

#include "report/Rows.h"
#include "report/SensitivityJson.h"

using nlohmann::json;

namespace {

// A number, or null for NaN and the infinities (which JSON cannot hold).
json number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

json nodeJson(const NodeRow& row) {
    json node = {{"position", row.position}, {"name", row.name}};
    if (row.compared) {
        node["weight"] = number(row.weight);
        node["potential"] = number(row.potential);
    }
    return node;
}

json optionalNumber(const std::optional<double>& value) { return value ? number(*value) : json(nullptr); }

// An arc as "a over b" (a the head, preferred by `value`), with the judgements behind it.
json arcJson(const ComponentDiagnostics& d, const ArcDiagnostic& arc) {
    json judgements = json::array();
    for (std::size_t i = 0; i < arc.sourceCount; ++i) {
        const JudgementSource& s = d.sources[arc.firstSource + i];
        judgements.push_back({{"parent", parentOf(d, s)}, {"a", d.vertices[static_cast<std::size_t>(s.head)]},
                              {"b", d.vertices[static_cast<std::size_t>(s.tail)]}, {"written", number(s.written)},
                              {"share", number(s.share)}});
    }
    json out = {{"a", d.vertices[static_cast<std::size_t>(arc.head)]}, {"b", d.vertices[static_cast<std::size_t>(arc.tail)]},
                {"value", number(arc.value)}, {"fitted", number(arc.fitted)}, {"residual", number(arc.residual)}};
    out["judgements"] = std::move(judgements);
    return out;
}

json diagnosticsJson(const ComponentDiagnostics& d) {
    json arcs = json::array();
    for (const ArcDiagnostic& arc : d.arcs) arcs.push_back(arcJson(d, arc));
    json worst = json::array();
    for (const WorstJudgement& w : d.worst) {
        json written = json::array();
        for (double x : w.writtenImplied) written.push_back(number(x));
        worst.push_back({{"arc", w.arc}, {"resistance", number(w.resistance)}, {"bridge", w.bridge},
                         {"implied", optionalNumber(w.implied)}, {"revised_inc", optionalNumber(w.revisedIndex)},
                         {"written_implied", written}});
    }
    json cycles = json::array();
    for (const CycleDiagnostic& c : d.cycles) {
        json chain = json::array();
        for (int v : c.vertices) chain.push_back(d.vertices[static_cast<std::size_t>(v)]);
        cycles.push_back({{"vertices", chain}, {"arcs", c.arcs}, {"gain", number(c.gain)}});
    }
    json names = json::object();
    for (std::size_t v = 0; v < d.labels.size(); ++v) names[d.vertices[v]] = d.labels[v];
    json out = {{"inc", number(d.index)}, {"reversals", d.reversals}};
    out["names"] = std::move(names);
    out["arcs"] = std::move(arcs);
    out["worst"] = std::move(worst);
    out["cycles"] = std::move(cycles);
    if (!d.error.empty()) out["error"] = d.error;
    return out;
}

json componentJson(const RunResult& run, const ComponentResult& c) {
    json nodes = json::array();
    for (const NodeRow& row : componentRows(run, c)) nodes.push_back(nodeJson(row));
    json reference = nullptr;
    if (c.size >= 4 && c.ref05 > 0) reference = {{"quantile_05", c.ref05}, {"quantile_10", c.ref10}};
    json out = {{"component", c.number}, {"size", c.size}, {"inc", number(c.inc)}, {"reference", reference},
                {"reading", incReading(c)}};
    out["nodes"] = std::move(nodes);
    if (c.diagnostics) out["diagnostics"] = diagnosticsJson(*c.diagnostics);
    return out;
}

json flowJson(const RunResult& run, const FlowResult& flow) {
    json components = json::array();
    for (const ComponentResult& c : flow.components) components.push_back(componentJson(run, c));
    json leftOut = json::array();
    for (const NodeRow& row : leftOutRows(run, flow)) leftOut.push_back(nodeJson(row));
    json out = {{"flow", flow.name}, {"messages", flow.messages}};
    out["components"] = std::move(components);
    out["left_out"] = std::move(leftOut);
    return out;
}

json levelsJson(const RunResult& run, const std::vector<LevelResult>& levels) {
    json list = json::array();
    for (const LevelResult& level : levels) {
        json entry = level.flow ? flowJson(run, *level.flow) : json::object();
        entry["level"] = level.level;
        entry["name"] = level.name;
        list.push_back(std::move(entry));
    }
    return list;
}

json groupJson(const RunResult& run) {
    const GroupResult& g = run.group;
    json members = json::array();
    for (const auto& [member, flow] : g.members) {
        json entry = {{"name", member}};
        entry["result"] = flowJson(run, flow);
        members.push_back(std::move(entry));
    }
    json analysis = {{"analysis", "group"}, {"gtype", g.gtype}, {"method", g.method},
                     {"initial_weights", g.initialWeights}, {"iterations", g.memberWeights},
                     {"group_aggregation", g.groupMethod}, {"member_aggregation", g.memberMethods}};
    analysis["members"] = std::move(members);
    if (g.joined) analysis["result"] = flowJson(run, *g.joined);
    if (!g.agreement.empty()) {
        json agreement = json::array();
        for (const MemberAgreement& a : g.agreement) {
            agreement.push_back({{"member", a.member}, {"angle", number(a.angle)}, {"inc", number(a.index)}});
        }
        analysis["agreement"] = std::move(agreement);
    }
    if (g.fixedPointStep >= 0) analysis["fixed_point"] = {{"updates", g.fixedPointStep}, {"distance", g.fixedPointDistance}};
    return analysis;
}

json analysisJson(const RunResult& run) {
    switch (run.model) {
        case Model::topDown:
        case Model::restriction: {
            json a = {{"analysis", run.model == Model::topDown ? "top-down" : "restriction"}};
            a["levels"] = levelsJson(run, run.topDown.levels);
            if (!run.topDown.root.empty()) a["root"] = run.topDown.root;
            if (run.topDown.initialWeights) a["initial_weights"] = *run.topDown.initialWeights;
            a["flow_norms"] = run.topDown.flowNorms;
            return a;
        }
        case Model::criteria: {
            json a = {{"analysis", "criteria"}, {"criteria_weights", run.criteria.criteriaWeights},
                      {"flow_norms", run.criteria.flowNorms}};
            if (run.criteria.joined) a["result"] = flowJson(run, *run.criteria.joined);
            for (const auto& [criterion, levels] : run.criteria.criterionLevels) {
                a["criterion_levels"][criterion] = levelsJson(run, levels);
            }
            return a;
        }
        case Model::dual: {
            json steps = json::array();
            for (std::size_t k = 0; k < run.dual.steps.size(); ++k) {
                steps.push_back({{"step", k + 1}, {"distance", number(run.dual.steps[k].distance)},
                                 {"weights", run.dual.steps[k].weights}});
            }
            json a = {{"analysis", "dual"}, {"converged", run.dual.converged}};
            a["steps"] = std::move(steps);
            a["levels"] = levelsJson(run, run.dual.levels);
            return a;
        }
        case Model::group:
            return groupJson(run);
        case Model::none:
            break;
    }
    return {{"analysis", "none"}};
}

// The analysis with, after --sensitivity, its "sensitivity" object.
json analysisWithSensitivity(const RunResult& run) {
    json analysis = analysisJson(run);
    if (!run.sensitivity.requested) return analysis;
    const char* kind = run.model == Model::group ? "members" : run.model == Model::criteria ? "criteria" : "parent";
    analysis["sensitivity"] = sensitivityJson(run.sensitivity, kind);
    return analysis;
}

}  // namespace

void renderJson(std::ostream& out, const RunResult& run) {
    json document = {{"input", run.file},
                     {"name", run.name},
                     {"base", run.base},
                     {"aggregation", run.aggregation},
                     {"model", run.model == Model::group ? "group" : run.htype},
                     {"options", {{"call", run.call}}},
                     {"warnings", run.loadMessages}};
    // Built in place and moved in: a large run's arrays are not copied.
    document["analyses"] = json::array();
    document["analyses"].push_back(analysisWithSensitivity(run));
    // Names and paths are bytes as the user gave them: a byte that is not UTF-8 becomes
    // U+FFFD, as JSON holds only Unicode text.
    out << document.dump(1, ' ', false, json::error_handler_t::replace) << "\n";
}
