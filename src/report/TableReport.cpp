/*
 * Prints a whole run as plain text, and separately a hierarchy as an indented tree. renderTable
 * fixes the order of the sections: title, member weights, the solved flows, the closing lines of
 * iterated models, then propagated uncertainty, table ratings, explanation, diagnostics and
 * sensitivity. The flows come from flowViews, and renderFlow passes their components to
 * renderComponent, which collects cells for renderAligned. Names from the input go through visible
 * before they are measured or printed, so that column widths fit the text actually shown.
 */
#include "report/TableReport.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "hierarchy/Hierarchy.h"
#include "report/DiagnosticsReport.h"
#include "report/ExplainReport.h"
#include "report/Rows.h"
#include "report/SensitivityReport.h"
#include "report/UncertaintyReport.h"
#include "text/Visible.h"
#include "text/Width.h"

namespace {

// Also handed as a function pointer to homeReading, predictionReading and predictionCells, so its
// signature must stay as they expect.
std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// A member view reads "member: Ann" and another view with a step reads "dual, step 2". A level
// above 0 adds its number and name after a dash; 0 means the flow does not belong to one level.
std::string heading(const FlowView& view) {
    std::string text = view.analysis;
    if (!view.step.empty()) text += view.analysis == "member" ? ": " + visible(view.step) : ", step " + view.step;
    if (view.level > 0) text += " \xE2\x80\x94 level " + std::to_string(view.level) + ". " + visible(view.levelName);
    return text;
}

// The --uncertainty cells of a row: blank where the component has no estimate.
std::vector<std::string> uncertaintyCells(const NodeRow& row, bool figures) {
    // The number of blanks must equal the number of uncertainty columns in the header, 7 with the
    // figures column and 6 without, so that the row keeps the header's length.
    if (row.uncertainty == nullptr) return std::vector<std::string>(figures ? 7 : 6, "");
    const NodeUncertainty& n = *row.uncertainty;
    std::vector<std::string> cells{number(n.se),         number(n.low),        number(n.high),
                                   number(n.weightLow),  number(n.weightHigh),
                                   n.pAboveNext ? number(*n.pAboveNext) : ""};
    // Tells which nodes have an exact figure; the column exists only where a component mixes in
    // others.
    if (figures) cells.push_back(n.exact ? "exact" : "estimated");
    return cells;
}

// One component's aligned table; with --uncertainty, its columns after the potential.
void renderComponent(std::ostream& out, const RunResult& run, const ComponentResult& component, bool uncertainty) {
    const std::vector<NodeRow> rows = componentRows(run, component);
    const std::vector<int> rank = ranks(rows);
    // A table's items lead with their rating and record; other nodes with their weight.
    const bool rated = !rows.empty() && rows.front().record != nullptr;
    std::vector<std::string> head = rated ? std::vector<std::string>{"rank", "name", "rating", "games", "won", "drawn",
                                                                     "lost", "weight", "global", "position"}
                                          : std::vector<std::string>{"rank", "name", "position", "weight", "global",
                                                                     "potential"};
    // Numbers are right-aligned by default. Name and position are text, and position stands at
    // index 9 in the rated layout and at index 2 in the other.
    std::vector<bool> right(head.size(), true);
    right[1] = false;
    right[rated ? 9 : 2] = false;
    // The extra column is needed only if some node's figures are not exact: with 3 exact of 5
    // nodes it appears, with 5 of 5 it does not.
    const bool figures = component.uncertainty && component.uncertainty->exactCount < component.uncertainty->nodes.size();
    if (uncertainty) head.insert(head.end(), {"se", "low", "high", "w_low", "w_high", "p_above_next"});
    if (figures) head.push_back("figures");
    // Resizing gives the added uncertainty columns right alignment; the figures column holds
    // words, so it is set back to left.
    right.resize(head.size(), true);
    if (figures) right.back() = false;
    std::vector<std::vector<std::string>> cells{head};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NodeRow& row = rows[i];
        if (rated) {
            // The layout is chosen from the first row alone, so a later row without a record uses
            // a default-made one instead of a null pointer. In this layout the potential is shown
            // as the rating, while the rank still follows the weight.
            const ItemRecord none;
            const ItemRecord& r = row.record ? *row.record : none;
            cells.push_back({std::to_string(rank[i]), visible(row.name), number(row.potential), std::to_string(r.games),
                             std::to_string(r.wins), std::to_string(r.draws), std::to_string(r.losses),
                             number(row.weight), number(row.globalWeight), visible(row.position)});
        } else {
            cells.push_back({std::to_string(rank[i]), visible(row.name), visible(row.position), number(row.weight),
                             number(row.globalWeight), number(row.potential)});
        }
        if (!uncertainty) continue;
        const std::vector<std::string> more = uncertaintyCells(row, figures);
        cells.back().insert(cells.back().end(), more.begin(), more.end());
    }
    renderAligned(out, cells, right, "  ", " ");
    out << "  inconsistency " << incReading(component) << "\n";
    if (component.uncertainty) out << "  uncertainty " << uncertaintyReading(*component.uncertainty) << "\n";
}

void renderFlow(std::ostream& out, const RunResult& run, const FlowView& view, bool uncertainty) {
    // The view must carry a flow; the pointer is used without a test.
    const FlowResult& flow = *view.flow;
    for (const std::string& message : flow.messages) out << visibleLines(message);
    for (const ComponentResult& component : flow.components) {
        out << "\n" << heading(view);
        // The number is added only when the flow falls apart into several components, whose
        // weights are ranked separately.
        if (flow.components.size() > 1) out << ", component " << component.number;
        out << "\n";
        renderComponent(out, run, component, uncertainty);
    }
    // Nodes on no arc belong to no component table, so they are named here after the last one.
    const std::vector<NodeRow> leftOut = leftOutRows(run, flow);
    if (leftOut.empty()) return;
    out << "  left out, no judgement reaches them:";
    for (const NodeRow& row : leftOut) {
        out << " " << visible(row.name) << (row.position.empty() ? "" : " (" + visible(row.position) + ")");
    }
    out << "\n";
}

void renderMemberWeights(std::ostream& out, const GroupResult& group) {
    if (group.memberWeights.empty()) return;
    out << "\nmember weights (as given \xE2\x86\x92 as used)\n";
    // The name column starts at 6 and grows through widenedFor as the names are seen, so the
    // widths are settled before the first line is printed.
    std::size_t width = 6;
    for (const auto& kv : group.memberWeights.back()) width = widenedFor(width, visible(kv.first));
    for (const auto& [member, used] : group.memberWeights.back()) {
        // The list of members comes from the last set of weights. One with no initial weight gets
        // a blank in the first column, which keeps it apart from a given weight of 0.
        auto given = group.initialWeights.find(member);
        out << "  " << padded(visible(member), width, true) << "  "
            << padded(given == group.initialWeights.end() ? "" : number(given->second), 8, false) << "  "
            << padded(number(used), 8, false) << "\n";
    }
}

// The last level's weights under every level's noise, by the draws.
void renderPropagatedTable(std::ostream& out, const RunResult& run, const PropagatedUncertainty& p) {
    out << "\npropagated through " << propagatedThrough(run) << " (" << propagatedReading(p) << ")\n";
    std::vector<std::vector<std::string>> cells{{"component", "name", "position", "w_low", "w_high", "p_first"}};
    for (const PropagatedWeight& w : p.weights) {
        // The propagated weights store the vertex alone, so name and position are worked out here.
        const NodeRow row = labelled(run, w.vertex);
        cells.push_back({std::to_string(w.component), visible(row.name), visible(row.position), number(w.low), number(w.high),
                         number(w.pFirst)});
    }
    renderAligned(out, cells, {true, false, false, true, true, true}, "  ", " ");
}

// What a table of comparisons adds: the home advantage, the time decay, the predictions.
void renderTableRatings(std::ostream& out, const TableRatings& table) {
    if (table.home) out << "\nhome advantage " << homeReading(*table.home, number) << "\n";
    if (table.halfLife) out << "\nrows weighted by age: half-life " << number(*table.halfLife) << " days\n";
    // Home advantage and half-life are printed above this test, since a table can have them
    // without any predictions.
    if (!table.predicted) return;
    out << "\npredictions (" << predictionReading(table, number) << ")\n";
    std::vector<std::vector<std::string>> cells = predictionCells(table, number);
    // Columns 1 and 2 go through visible before renderAligned measures them, or the padding would
    // be worked out for other text than is shown.
    for (auto& line : cells) {
        for (std::size_t k = 1; k <= 2; ++k) line[k] = visible(line[k]);
    }
    std::vector<bool> right(cells[0].size(), true);
    right[1] = right[2] = right[3] = false;
    // The last column varies: when it is headed "figures" it holds words and is left-aligned like
    // columns 1 to 3.
    if (cells[0].back() == "figures") right.back() = false;
    renderAligned(out, cells, right, "  ", " ");
}

// The tree below the first level's nodes, depth first, each node's children in the order
// given. A node with children is shown with them once; where it comes again (a child of
// several parents) it refers to that place, so the text grows with the links, not the paths.
void renderTree(std::ostream& out, const Hierarchy& h) {
    std::vector<char> shown(static_cast<std::size_t>(h.nodeCount()), 0);
    std::vector<std::pair<int, std::size_t>> stack;  // node, depth
    const std::vector<int> first = h.levelNodes(h.firstLevel());
    // A stack gives back the last node pushed first, so the first level is pushed in reverse to be
    // printed in the order given. The children below need no such turn, because nodeSuccessors
    // already lists them reversed.
    for (auto it = first.rbegin(); it != first.rend(); ++it) stack.emplace_back(*it, 1);
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        const std::vector<int> children = h.nodeSuccessors(node);  // in the reverse of the order given
        out << std::string(2 * depth, ' ') << visible(h.nodeName(node)) << " (" << h.position(node) << ")";
        // A leaf is printed in full wherever it comes up, since a reference would save nothing. A
        // node with children is expanded at its first visit; under a second parent it gives, say,
        // "Cost (3.1) (see 3.1 above)" and its children are not pushed again.
        if (!children.empty() && shown[node]) {
            out << " (see " << h.position(node) << " above)\n";
            continue;
        }
        out << "\n";
        // The mark is set when the node is printed, not when it is pushed. A node waiting on the
        // stack has not been shown yet, and a reference to it "above" would point at nothing.
        shown[node] = 1;
        for (int child : children) stack.emplace_back(child, depth + 1);
    }
}

}  // namespace

void renderTable(std::ostream& out, const RunResult& run) {
    out << visible(run.name);
    if (!run.htype.empty() && run.model != Model::group) out << " (" << visible(run.htype) << ")";
    out << "\n";
    if (run.model == Model::group) renderMemberWeights(out, run.group);
    // Decided once for the run, so the tables share the same uncertainty columns even where one
    // component has no estimate and shows blanks.
    const bool uncertainty = hasUncertainty(run);
    for (const FlowView& view : flowViews(run)) renderFlow(out, run, view, uncertainty);
    // A converged run must have at least one step, because the distance is read from the last one.
    if (run.model == Model::dual && run.dual.converged) {
        out << "\nfixed point after " << run.dual.steps.size() << " steps, distance "
            << number(run.dual.steps.back().distance) << "\n";
    }
    // A negative step means there is no fixed point to report, so step 0 still prints its line.
    if (run.model == Model::group && run.group.fixedPointStep >= 0) {
        out << "\nmember weights settled after " << run.group.fixedPointStep << " updates, distance "
            << number(run.group.fixedPointDistance) << "\n";
    }
    if (const PropagatedUncertainty* p = propagatedOf(run)) renderPropagatedTable(out, run, *p);
    renderTableRatings(out, run.table);
    if (run.topDown.explain) renderExplainText(out, run, *run.topDown.explain);
    renderDiagnosticsTable(out, run);
    renderSensitivityTable(out, run);
}

void renderHierarchyTree(std::ostream& out, const Hierarchy& h, const std::string& aggregation) {
    out << visible(h.name()) << " (base " << h.base() << ", aggregation " << visible(aggregation) << ", "
        << visible(h.htype()) << ")\n";
    renderTree(out, h);
}
