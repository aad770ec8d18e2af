/*
 * Writes uncertainty as text at two scopes: a table for each component of one flow, and one table
 * for the figures propagated through a whole hierarchy or a group's hierarchies.
 * renderUncertaintyText walks a flow and passes on the components that carry an estimate, while
 * renderPropagatedText ranks all propagated weights together. The wording and the choice of the
 * propagated result are functions of their own that write nothing.
 */
#include "report/UncertaintyReport.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

#include "report/Rows.h"
#include "text/Visible.h"
#include "text/Width.h"

namespace {

// The format must take exactly one double. With the default, 0.123456 gives 0.1235; a text past 31
// characters would be cut, not overrun the buffer.
std::string figure(double value, const char* format = "%.4g") {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The component must carry an uncertainty, as it is read without a check; renderUncertaintyText
// sees to that.
void renderComponent(std::ostream& out, const RunResult& run, const ComponentResult& c, const std::string& indent) {
    const ComponentUncertainty& u = *c.uncertainty;
    out << indent << "Uncertainty, Comp_" << c.number << ": " << uncertaintyReading(u) << "\n";
    if (!u.estimable()) return;
    const std::vector<NodeRow> rows = componentRows(run, c);
    // The extra column appears only when exact and estimated figures could be confused, that is
    // when at least one node is not exact.
    const bool someEstimated = u.exactCount < u.nodes.size();
    std::vector<std::vector<std::string>> cells{{"rank", "node", "potential", "se", "low", "high", "weight", "w.low",
                                                 "w.high", "P(> next)"}};
    if (someEstimated) cells[0].push_back("figures");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NodeRow& row = rows[i];
        // A skipped row still uses up its number: if the second of three rows has no figures, the
        // ranks shown are 1 and 3.
        if (row.uncertainty == nullptr) continue;
        const NodeUncertainty& n = *row.uncertainty;
        cells.push_back({std::to_string(i + 1), nodeText(run, row), figure(row.potential), figure(n.se), figure(n.low),
                         figure(n.high), figure(row.weight), figure(n.weightLow), figure(n.weightHigh),
                         n.pAboveNext ? figure(*n.pAboveNext, "%.3f") : "-"});
        if (someEstimated) cells.back().push_back(n.exact ? "exact" : "estimated");
    }
    std::vector<bool> right(cells[0].size(), true);
    // Column 1 is the node and column 10 the optional "figures"; without the latter there are ten
    // columns, 0 to 9, and the size test skips it.
    for (std::size_t k : {1, 10}) {
        if (k < right.size()) right[k] = false;
    }
    renderAligned(out, cells, right, indent + "   ", "  ");
    out << "\n";
}

}  // namespace

std::string propagatedReading(const PropagatedUncertainty& p) {
    std::string text = std::to_string(p.draws) + " draws, seed " + std::to_string(p.seed) + ", " + figure(p.level, "%g") +
                       " % intervals";
    if (!p.quietLevels.empty()) {
        text += "; without noise (no estimate) on level";
        if (p.quietLevels.size() > 1) text += "s";
        for (std::size_t i = 0; i < p.quietLevels.size(); ++i) text += (i == 0 ? " " : ", ") + std::to_string(p.quietLevels[i]);
    }
    if (!p.quietMembers.empty()) {
        text += "; without noise (no estimate) from member";
        if (p.quietMembers.size() > 1) text += "s";
        for (std::size_t i = 0; i < p.quietMembers.size(); ++i) text += (i == 0 ? " " : ", ") + visible(p.quietMembers[i]);
    }
    return text;
}

const PropagatedUncertainty* propagatedOf(const RunResult& run) {
    // The pointer returned leads into `run` and is valid only as long as that is; it is null when
    // nothing was propagated.
    const std::optional<PropagatedUncertainty>& p = run.model == Model::group ? run.group.propagated : run.topDown.propagated;
    return p ? &*p : nullptr;
}

std::string propagatedThrough(const RunResult& run) {
    return run.model == Model::group ? "the members' hierarchies" : "the hierarchy";
}

void renderPropagatedText(std::ostream& out, const RunResult& run, const PropagatedUncertainty& p) {
    out << "\n  Propagated through " << propagatedThrough(run) << ": " << propagatedReading(p) << "\n";
    std::vector<const PropagatedWeight*> order;
    for (const PropagatedWeight& w : p.weights) order.push_back(&w);
    // By component, then the likeliest first; ties keep their given order. Component and P(first)
    // of (1, 0.2), (2, 0.9), (1, 0.7) come out as (1, 0.7), (1, 0.2), (2, 0.9).
    std::stable_sort(order.begin(), order.end(), [](const PropagatedWeight* a, const PropagatedWeight* b) {
        return a->component != b->component ? a->component < b->component : a->pFirst > b->pFirst;
    });
    std::vector<std::vector<std::string>> cells{{"comp", "node", "w.low", "w.high", "P(first)"}};
    for (const PropagatedWeight* w : order) {
        cells.push_back({std::to_string(w->component), nodeText(run, labelled(run, w->vertex)), figure(w->low),
                         figure(w->high), figure(w->pFirst, "%.3f")});
    }
    renderAligned(out, cells, {true, false, true, true, true}, "     ", "  ");
    out << "\n";
}

void renderUncertaintyText(std::ostream& out, const RunResult& run, const FlowResult& flow, const std::string& indent) {
    for (const ComponentResult& c : flow.components) {
        if (c.uncertainty) renderComponent(out, run, c, indent);
    }
}
