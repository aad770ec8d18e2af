#include "report/JsonReport.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "report/Rows.h"
#include "report/UncertaintyReport.h"
#include "report/SensitivityJson.h"

using nlohmann::json;

namespace {

// The node lists are the bulk of a large run's document. The tree holds a marker in place of
// each (a binary value carrying the list's index: no other part of the document is binary), and
// the lists are written straight to the stream where the markers stand, laid out exactly as the
// tree's own writer lays out an array.
using NodeLists = std::vector<std::vector<NodeRow>>;

// How the writer prints a discarded value: the markers' text in the dumped tree.
constexpr std::string_view markerText = "<discarded>";

json nodeListMarker(NodeLists& lists, std::vector<NodeRow> rows) {
    lists.push_back(std::move(rows));
    return json::binary({}, lists.size() - 1);
}

// Turns the markers into discarded values, which the writer prints as <discarded>, and lists
// their node lists in the order the writer meets them (an object's keys in sorted order).
void takeMarkers(json& value, std::vector<std::size_t>& order) {
    if (value.is_binary()) {
        order.push_back(static_cast<std::size_t>(value.get_binary().subtype()));
        value = json(json::value_t::discarded);
    } else if (value.is_structured()) {
        for (json& child : value) takeMarkers(child, order);
    }
}

// A string as the tree's writer prints it: printable ASCII as it stands, anything else through
// the writer itself (escapes, and U+FFFD for a byte that is not UTF-8).
void appendString(std::string& out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    if (!plain) {
        out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

// A number as the tree's writer prints it (shortest form that reads back the same), or null.
void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    out.append(buffer, nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value));
}

// The node's --uncertainty figures as one object, keys in the writer's (sorted) order.
void appendUncertainty(std::string& out, const NodeUncertainty& n, std::size_t indent) {
    const std::string keyIndent(indent + 1, ' ');
    out.append("{\n").append(keyIndent).append("\"figures\": ").append(n.exact ? "\"exact\"" : "\"estimated\"");
    out.append(",\n").append(keyIndent).append("\"high\": ");
    appendNumber(out, n.high);
    out.append(",\n").append(keyIndent).append("\"low\": ");
    appendNumber(out, n.low);
    out.append(",\n").append(keyIndent).append("\"p_above_next\": ");
    if (n.pAboveNext) {
        appendNumber(out, *n.pAboveNext);
    } else {
        out.append("null");
    }
    out.append(",\n").append(keyIndent).append("\"se\": ");
    appendNumber(out, n.se);
    out.append(",\n").append(keyIndent).append("\"weight_high\": ");
    appendNumber(out, n.weightHigh);
    out.append(",\n").append(keyIndent).append("\"weight_low\": ");
    appendNumber(out, n.weightLow);
    out.append("\n").append(indent, ' ').append("}");
}

// A count as a key of the object being written: `"key": N,` and the next line's indent.
void appendCount(std::string& out, const char* key, std::size_t count, const std::string& keyIndent) {
    out.append("\"").append(key).append("\": ").append(std::to_string(count)).append(",\n").append(keyIndent);
}

// Keys in the writer's (sorted) order: a table item's record ("draws", "games", "losses")
// before "name", "wins" after "weight".
void appendNode(std::string& out, const NodeRow& row, std::size_t indent) {
    const std::string keyIndent(indent + 1, ' ');
    out.append(indent, ' ').append("{\n").append(keyIndent);
    if (row.record != nullptr) {
        appendCount(out, "draws", row.record->draws, keyIndent);
        appendCount(out, "games", row.record->games, keyIndent);
    }
    if (row.compared) {
        out.append("\"global_weight\": ");
        appendNumber(out, row.globalWeight);
        out.append(",\n").append(keyIndent);
    }
    if (row.record != nullptr) {
        appendCount(out, "losses", row.record->losses, keyIndent);
    }
    out.append("\"name\": ");
    appendString(out, row.name);
    out.append(",\n").append(keyIndent).append("\"position\": ");
    appendString(out, row.position);
    if (row.compared) {
        out.append(",\n").append(keyIndent).append("\"potential\": ");
        appendNumber(out, row.potential);
        if (row.uncertainty != nullptr) {
            out.append(",\n").append(keyIndent).append("\"uncertainty\": ");
            appendUncertainty(out, *row.uncertainty, indent + 1);
        }
        out.append(",\n").append(keyIndent).append("\"weight\": ");
        appendNumber(out, row.weight);
    }
    if (row.record != nullptr) out.append(",\n").append(keyIndent).append("\"wins\": ").append(std::to_string(row.record->wins));
    out.append("\n").append(indent, ' ').append("}");
}

// A node list as an array whose closing bracket stands `indent` spaces in.
std::string nodeListText(const std::vector<NodeRow>& rows, std::size_t indent) {
    if (rows.empty()) return "[]";
    std::string out = "[\n";
    out.reserve(rows.size() * (100 + 6 * indent));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        appendNode(out, rows[i], indent + 1);
        out += i + 1 < rows.size() ? ",\n" : "\n";
    }
    return out.append(indent, ' ').append("]");
}

// The position of the next marker in `text` from `from` (npos for none). A marker is followed
// by a line end; "<discarded>" inside a string cannot be, as strings hold no raw line end.
std::size_t nextMarker(const std::string& text, std::size_t from) {
    for (std::size_t at = text.find(markerText, from); at != std::string::npos; at = text.find(markerText, at + 1)) {
        const std::size_t end = at + markerText.size();
        if (text.compare(end, 1, "\n") == 0 || text.compare(end, 2, ",\n") == 0) return at;
    }
    return std::string::npos;
}

// The indentation of the line `at` stands on.
std::size_t lineIndent(const std::string& text, std::size_t at) {
    const std::size_t start = text.rfind('\n', at) + 1;
    return text.find_first_not_of(' ', start) - start;
}

// Writes the dumped tree with each marker replaced by its node list.
void writeWithNodeLists(std::ostream& out, const std::string& text, const NodeLists& lists,
                        const std::vector<std::size_t>& order) {
    std::size_t from = 0;
    for (std::size_t list : order) {
        const std::size_t at = nextMarker(text, from);
        out.write(text.data() + from, static_cast<std::streamsize>(at - from));
        out << nodeListText(lists[list], lineIndent(text, at));
        from = at + markerText.size();
    }
    out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
}

// A number, or null for NaN and the infinities (which JSON cannot hold).
json number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

json optionalNumber(const std::optional<double>& value) { return value ? number(*value) : json(nullptr); }

// An arc as "a over b" (a the head, preferred by `value`), with the judgements behind it.
json arcJson(const ComponentDiagnostics& d, const ArcDiagnostic& arc) {
    json judgements = json::array();
    for (std::size_t i = 0; i < arc.sourceCount; ++i) {
        const JudgementSource& s = d.sources[arc.firstSource + i];
        judgements.push_back({{"parent", parentOf(d, s)}, {"a", d.vertices[static_cast<std::size_t>(s.head)]},
                              {"b", d.vertices[static_cast<std::size_t>(s.tail)]}, {"written", number(s.written)},
                              {"share", number(s.share)}});
        if (s.line > 0) judgements.back()["line"] = s.line;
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
        json outside = json::array();
        for (double x : w.writtenImplied) {
            written.push_back(number(x));
            outside.push_back(d.written.outside(x));
        }
        worst.push_back({{"arc", w.arc}, {"resistance", number(w.resistance)}, {"bridge", w.bridge},
                         {"implied", optionalNumber(w.implied)}, {"revised_inc", optionalNumber(w.revisedIndex)},
                         {"written_implied", written}, {"outside_scale", outside}});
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
    // `written` and `written_implied` are intensities; a ratio file's are base^x.
    out["written_scale"] = {{"scale", scaleName(d.written.scale)}, {"base", number(d.written.base)},
                            {"largest", number(d.written.largest)}};
    if (!d.error.empty()) out["error"] = d.error;
    return out;
}

// How a component's Laplace system was solved; null for the cycle solver.
json solveJson(const std::optional<SolveOutcome>& outcome) {
    if (!outcome) return nullptr;
    return {{"method", laplaceMethodName(outcome->method)}, {"iterations", outcome->iterations},
            {"residual", number(outcome->residual)}, {"converged", outcome->converged}};
}

// A component's noise: without a degree of freedom sigma and t are null (no estimate).
json uncertaintyJson(const ComponentUncertainty& u) {
    const bool estimable = u.estimable();
    return {{"level", u.level},
            {"dof", u.dof},
            {"sigma", estimable ? number(u.sigma) : json(nullptr)},
            {"t", estimable ? number(u.t) : json(nullptr)},
            {"exact_nodes", u.exactCount},
            {"estimated_nodes", u.nodes.size() - u.exactCount},
            {"reading", uncertaintyReading(u)}};
}

json componentJson(const RunResult& run, const ComponentResult& c, NodeLists& lists) {
    json reference = nullptr;
    if (c.size >= 4 && c.ref05 > 0) reference = {{"quantile_05", c.ref05}, {"quantile_10", c.ref10}};
    json out = {{"component", c.number}, {"size", c.size}, {"inc", number(c.inc)}, {"reference", reference},
                {"reading", incReading(c)}};
    out["solve"] = solveJson(c.solve);
    out["nodes"] = nodeListMarker(lists, componentRows(run, c));
    if (c.diagnostics) out["diagnostics"] = diagnosticsJson(*c.diagnostics);
    if (c.uncertainty) out["uncertainty"] = uncertaintyJson(*c.uncertainty);
    return out;
}

json flowJson(const RunResult& run, const FlowResult& flow, NodeLists& lists) {
    json components = json::array();
    for (const ComponentResult& c : flow.components) components.push_back(componentJson(run, c, lists));
    json out = {{"flow", flow.name}, {"messages", flow.messages}};
    out["components"] = std::move(components);
    out["left_out"] = nodeListMarker(lists, leftOutRows(run, flow));
    return out;
}

// The last level's figures propagated through the hierarchy by draws.
json propagatedJson(const RunResult& run, const PropagatedUncertainty& p) {
    json alternatives = json::array();
    for (const PropagatedWeight& w : p.weights) {
        const NodeRow row = labelled(run, w.vertex);
        alternatives.push_back({{"name", row.name}, {"position", row.position}, {"component", w.component},
                                {"weight_low", number(w.low)}, {"weight_high", number(w.high)},
                                {"p_first", number(w.pFirst)}});
    }
    json out = {{"draws", p.draws}, {"seed", p.seed}, {"level", p.level}, {"quiet_levels", p.quietLevels},
                {"reading", propagatedReading(p)}};
    if (run.model == Model::group) out["quiet_members"] = p.quietMembers;
    out["alternatives"] = std::move(alternatives);
    return out;
}

// A parent or a node of the split by position and name.
json nodeJson(const RunResult& run, const std::string& vertex) {
    const NodeRow row = labelled(run, vertex);
    return {{"position", row.position}, {"name", row.name}};
}

// The last level's split: every node's parts by parent, and each gap between neighbours.
json splitJson(const RunResult& run, const PotentialSplit& split) {
    json parents = json::array();
    for (const std::string& parent : split.parents) parents.push_back(nodeJson(run, parent));
    json components = json::array();
    for (const SplitComponent& c : split.components) {
        const std::size_t width = c.columns();
        json nodes = json::array();
        json gaps = json::array();
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            json node = nodeJson(run, c.nodes[i].vertex);
            node["weight"] = number(c.nodes[i].weight);
            node["potential"] = number(c.nodes[i].potential);
            json parts = json::array();
            for (std::size_t p = 0; p < width; ++p) parts.push_back(number(c.parts[i * width + p]));
            node["parts"] = std::move(parts);
            nodes.push_back(std::move(node));
            if (i + 1 == c.nodes.size()) continue;
            json opening = json::array();
            json closing = json::array();
            for (const GapTerm& t : gapTerms(split, c, i)) {
                json term = t.parent < c.parents.size() ? json{{"parent", split.parents[c.parents[t.parent]]}}
                                                        : json{{"others", c.others}};
                term["amount"] = number(t.amount);
                (t.amount > 0 ? opening : closing).push_back(std::move(term));
            }
            std::reverse(closing.begin(), closing.end());
            gaps.push_back({{"higher", c.nodes[i].vertex}, {"lower", c.nodes[i + 1].vertex},
                            {"gap", number(c.nodes[i].potential - c.nodes[i + 1].potential)}, {"opening", opening},
                            {"closing", closing}});
        }
        json entry = {{"component", c.number}};
        // The parts follow the level's parents unless the component has columns of its own.
        if (c.others > 0 || c.parents.size() != split.parents.size()) {
            json own = json::array();
            for (std::size_t p : c.parents) own.push_back(split.parents[p]);
            entry["parents"] = std::move(own);
            entry["others"] = c.others;
        }
        entry["nodes"] = std::move(nodes);
        entry["gaps"] = std::move(gaps);
        components.push_back(std::move(entry));
    }
    json out = {{"level", split.level}, {"name", split.levelName}, {"deviation", number(split.deviation)}};
    out["parents"] = std::move(parents);
    out["components"] = std::move(components);
    return out;
}

// --explain: every judgement set as a flow of its own, and the split.
json explainJson(const RunResult& run, const ExplainResult& explain, NodeLists& lists) {
    json sets = json::array();
    for (const JudgementSet& set : explain.sets) {
        json entry = flowJson(run, set.own, lists);
        for (std::size_t k = 0; k < set.own.components.size(); ++k) {
            entry["components"][k]["consistency"] = consistencyName(consistencyOf(set.own.components[k]));
        }
        const NodeRow parent = labelled(run, set.parent);
        entry["parent"] = {{"position", parent.position}, {"name", parent.name}};
        entry["level"] = set.level;
        sets.push_back(std::move(entry));
    }
    json out = json::object();
    out["judgement_sets"] = std::move(sets);
    out["split"] = explain.split ? splitJson(run, *explain.split) : json(nullptr);
    return out;
}

json levelsJson(const RunResult& run, const std::vector<LevelResult>& levels, NodeLists& lists) {
    json list = json::array();
    for (const LevelResult& level : levels) {
        json entry = level.flow ? flowJson(run, *level.flow, lists) : json::object();
        entry["level"] = level.level;
        entry["name"] = level.name;
        list.push_back(std::move(entry));
    }
    return list;
}

json groupJson(const RunResult& run, NodeLists& lists) {
    const GroupResult& g = run.group;
    json members = json::array();
    for (const auto& [member, flow] : g.members) {
        json entry = {{"name", member}};
        entry["result"] = flowJson(run, flow, lists);
        members.push_back(std::move(entry));
    }
    json analysis = {{"analysis", "group"}, {"gtype", g.gtype}, {"method", g.method},
                     {"initial_weights", g.initialWeights}, {"iterations", g.memberWeights},
                     {"group_aggregation", g.groupMethod}, {"member_aggregation", g.memberMethods}};
    analysis["members"] = std::move(members);
    if (g.joined) analysis["result"] = flowJson(run, *g.joined, lists);
    if (!g.agreement.empty()) {
        json agreement = json::array();
        for (const MemberAgreement& a : g.agreement) {
            agreement.push_back({{"member", a.member}, {"angle", number(a.angle)}, {"inc", number(a.index)}});
        }
        analysis["agreement"] = std::move(agreement);
    }
    if (g.propagated) analysis["propagated"] = propagatedJson(run, *g.propagated);
    if (g.fixedPointStep >= 0) analysis["fixed_point"] = {{"updates", g.fixedPointStep}, {"distance", g.fixedPointDistance}};
    return analysis;
}

json analysisJson(const RunResult& run, NodeLists& lists) {
    switch (run.model) {
        case Model::topDown:
        case Model::restriction: {
            json a = {{"analysis", run.model == Model::topDown ? "top-down" : "restriction"}};
            a["levels"] = levelsJson(run, run.topDown.levels, lists);
            if (!run.topDown.root.empty()) a["root"] = run.topDown.root;
            if (run.topDown.initialWeights) a["initial_weights"] = *run.topDown.initialWeights;
            a["flow_norms"] = run.topDown.flowNorms;
            if (run.topDown.propagated) a["propagated"] = propagatedJson(run, *run.topDown.propagated);
            if (run.topDown.explain) a["explain"] = explainJson(run, *run.topDown.explain, lists);
            return a;
        }
        case Model::criteria: {
            json a = {{"analysis", "criteria"}, {"criteria_weights", run.criteria.criteriaWeights},
                      {"flow_norms", run.criteria.flowNorms}};
            if (run.criteria.joined) a["result"] = flowJson(run, *run.criteria.joined, lists);
            for (const auto& [criterion, levels] : run.criteria.criterionLevels) {
                a["criterion_levels"][criterion] = levelsJson(run, levels, lists);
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
            a["levels"] = levelsJson(run, run.dual.levels, lists);
            return a;
        }
        case Model::group:
            return groupJson(run, lists);
        case Model::none:
            break;
    }
    return {{"analysis", "none"}};
}

// What a table of comparisons adds to its analysis: the home advantage, the half-life, the
// predictions.
json tableJson(const TableRatings& table) {
    json t = json::object();
    if (table.home) {
        t["home_advantage"] = {{"value", number(table.home->value)},
                               {"se", table.home->dof > 0 ? number(table.home->se) : json(nullptr)},
                               {"dof", table.home->dof},
                               {"games", table.home->games}};
    }
    if (table.halfLife) t["half_life"] = number(*table.halfLife);
    if (table.predicted) {
        json predictions = json::array();
        for (const Prediction& p : table.predictions) {
            predictions.push_back({{"line", p.line},
                                   {"first", p.first},
                                   {"second", p.second},
                                   {"home", p.home > 0 ? json("first") : p.home < 0 ? json("second") : json(nullptr)},
                                   {"margin", number(p.margin)},
                                   {"se", optionalNumber(p.se)},
                                   {"dof", p.dof},
                                   {"p_first", optionalNumber(p.pFirst)},
                                   {"p_draw", optionalNumber(p.pDraw)},
                                   {"figures", p.exact ? "exact" : "estimated"}});
        }
        t["predictions"] = std::move(predictions);
        t["draw_band"] = number(table.drawBand);
    }
    return t;
}

// The analysis with, after --sensitivity, its "sensitivity" object.
json analysisWithSensitivity(const RunResult& run, NodeLists& lists) {
    json analysis = analysisJson(run, lists);
    if (run.table.itemLevel > 0) {
        json table = tableJson(run.table);
        if (!table.empty()) analysis["table"] = std::move(table);
    }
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
    NodeLists lists;
    document["analyses"] = json::array();
    document["analyses"].push_back(analysisWithSensitivity(run, lists));
    std::vector<std::size_t> order;
    takeMarkers(document, order);
    // Names and paths are bytes as the user gave them: a byte that is not UTF-8 becomes
    // U+FFFD, as JSON holds only Unicode text.
    writeWithNodeLists(out, document.dump(1, ' ', false, json::error_handler_t::replace), lists, order);
    out << "\n";
}
