/*
 * Writes a run as plain text, in the order of its calls: renderText picks the layout for the run's
 * model, and each layout prints a heading and then goes as far as the optional results it finds
 * filled. The flows of a layout go to renderFlowWeights, renderNamedWeights or renderRatings for
 * their weights, and then to the diagnostics and uncertainty renderers for the same flow. The
 * result is only read, and nothing but the stream is shared between the steps, so moving a call
 * moves its block of text. renderHierarchy stands apart and prints a loaded hierarchy without any
 * result.
 */
#include "report/TextReport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "hierarchy/Hierarchy.h"
#include "report/DiagnosticsReport.h"
#include "report/ExplainReport.h"
#include "report/Rows.h"
#include "report/SensitivityReport.h"
#include "report/UncertaintyReport.h"
#include "text/Position.h"
#include "text/Visible.h"
#include "text/Width.h"
#include "text/maps.h"
#include "text/strings.h"

namespace {

// The degree sign as its two UTF-8 bytes, spelled out so that the output does not depend on the
// encoding the source is read in.
const char* const kDegree = "\xC2\xB0";

// A vertex named by a position "L.k" is labelled "L.k(k-1)"; any other name labels itself.
std::string vertexLabel(const std::string& name) {
    // A position as the structure writes it reads the same either way, without the pieces
    // the general reading cuts (a million labels on a long chain).
    std::optional<Position> position = parsePosition(name);
    if (!position) position = leadingPosition(name);
    // Position 0.0 keeps its bare name, as its suffix would read "(-1)". Any other position gets
    // one less than its place: "3.2" becomes "3.2(1)".
    if (!position || *position == Position{0, 0}) return name;
    char place[16];
    char* end = std::to_chars(place, place + sizeof place, position->place - 1).ptr;
    std::string label;
    // The exact length of the label, its two parentheses included, so the appends below never have
    // to grow the string.
    label.reserve(name.size() + static_cast<std::size_t>(end - place) + 2);
    label += name;
    label += '(';
    label.append(place, static_cast<std::size_t>(end - place));
    label += ')';
    return label;
}

// label -> value for one component; when two names give one label the first stays.
std::map<std::string, double> byLabel(const NamedValues& values) {
    // The hint is only a guess at the place: a label that belongs earlier still lands in order, at
    // the cost of a search.
    std::map<std::string, double> labelled;
    // Labels keep the order of the names (a "(" sorts before every digit), so each one is
    // tried at the end first.
    for (const auto& [name, x] : values) labelled.emplace_hint(labelled.end(), vertexLabel(name), x);
    return labelled;
}

// Whether every name is written with digits and "." only. Their labels then sort as the
// names do and are all distinct (a label is its name, or its name and "(k)", and "(" sorts
// before "." and every digit), so the weights print by name with the labels as keys.
bool labelsKeepNameOrder(const NamedValues& values) {
    // For example "3.1" and "3.10" become "3.1(0)" and "3.10(9)", still in that order. One name
    // with another character sends the whole component through byLabel instead; an empty component
    // passes.
    for (const auto& kv : values) {
        if (kv.first.find_first_not_of("0123456789.") != std::string::npos) return false;
    }
    return true;
}

// setw pads only the text that follows it, so `w` places the "=" and the figures run on from
// there. Components of three nodes or fewer get no reference values, and no empty line after the
// index either.
void renderInconsistency(std::ostream& out, const ComponentResult& c, int w) {
    out << std::setw(w) << "inc = " << c.inc << kDegree << "\n";
    if (c.size <= 3) return;
    // The two captions are 24 and 25 characters long, so widths one apart start them in the same
    // column: with w = 20 both start after 5 blanks. With w below 15 they are longer than their
    // fields and start at the margin, as setw never cuts.
    out << std::setw(w + 9) << "max inc (5% quantile) = " << c.ref05 << kDegree << " (Varnek)\n";
    out << std::setw(w + 10) << "max inc (10% quantile) = " << c.ref10 << kDegree << " (Varnek)\n\n";
}

// No line end is added here; it has to come with the text that visibleLines returns.
void renderMessages(std::ostream& out, const std::vector<std::string>& messages) {
    for (const std::string& message : messages) out << visibleLines(message);
}

// The map with its keys (names from the input) as visible() shows them.
std::map<std::string, double> visibleKeys(const std::map<std::string, double>& values) {
    std::map<std::string, double> shown;
    // Keys that look the same once shown fall together, and the first in map order stays.
    for (const auto& [key, value] : values) shown.emplace(visible(key), value);
    return shown;
}

// The heading is left open: the renderer of each model adds its model line and the closing rule.
void renderFrame(std::ostream& out, const RunResult& run) {
    out << "\n --------------------------- \n  HIERARCHY  (" << visible(run.name) << ")\n";
}

// The name of the node at a vertex's position "L.k"; any other vertex labels itself.
const std::string& nodeName(const std::vector<std::vector<std::string>>& names, const std::string& vertex) {
    // The reference returned points into `names` or is `vertex` itself, so neither may be a
    // temporary that ends before the result is used.
    const std::optional<Position> position = parsePosition(vertex);
    if (!position || static_cast<std::size_t>(position->level) >= names.size()) return vertex;
    const std::vector<std::string>& level = names[static_cast<std::size_t>(position->level)];
    const auto place = static_cast<std::size_t>(position->place);
    // Places count from 1 and the list from 0, so "3.2" reads names[3][1]. A place of 0 or past
    // the end of the level falls back to the vertex.
    return place >= 1 && place <= level.size() ? level[place - 1] : vertex;
}

// The weights of every component labelled by node name, right-aligned in the columns of
// the widest name (at least the 12 of the positions' labels, at most kPaddedColumns); equal
// weights in the order of the positions.
void renderNamedWeights(std::ostream& out, const FlowResult& flow, const std::vector<std::vector<std::string>>& names) {
    out << "    Weights:\n";
    for (const ComponentResult& c : flow.components) {
        // The width is found afresh for each component, so a long name widens only the component
        // it belongs to.
        std::size_t width = 12;
        for (const auto& entry : c.weights) width = widenedFor(width, visible(nodeName(names, entry.first)));
        const std::string label = "Comp_" + std::to_string(c.number) + " (node -> W)";
        // The key width is 0 because the lambda pads the name itself. The map stays keyed by
        // position, so two nodes that share a name still get a line each.
        showSortedMapAs(out, c.weights, label, 22, 0, [&names, width](const std::string& v) {
            return padded(visible(nodeName(names, v)), width, false);
        });
        // Two less than the name column, the same relation renderFlowWeights keeps between its key
        // width and the index.
        renderInconsistency(out, c, static_cast<int>(width) - 2);
    }
    out << "\n";
}

// As %.6g writes it.
std::string sixDigits(double value) {
    // to_chars follows neither the locale nor the stream's settings, so table cells look the same
    // whatever the caller has set. It writes no terminator, hence the string is built from two
    // pointers. Six digits need at most 13 characters, as in -1.23457e-308, so the buffer cannot
    // run out.
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr);
}

// A rating as the report shows it: within 1e-12 of the component's largest, 0 (a rating
// that is 0 but for rounding, as the solve leaves mean-zero potentials).
double shownRating(double x, double largest) { return std::fabs(x) <= 1e-12 * largest ? 0 : x; }

// A table's items, ranked by rating: the rating (potential), the games and the record
// (won, drawn, lost by the sign of the intensity), then the weight.
void renderRatings(std::ostream& out, const RunResult& run, const FlowResult& flow) {
    out << "    Ratings:\n";
    for (const ComponentResult& c : flow.components) {
        out << "    Comp_" << c.number << " (sorted):\n";
        // The order of the table is the order of these rows, and rank[i] belongs to rows[i];
        // sorting the rows after the ranks are taken would part the two.
        const std::vector<NodeRow> rows = componentRows(run, c);
        const std::vector<int> rank = ranks(rows);
        // The scale for shownRating: with a largest rating of 2, anything up to 2e-12 in size
        // prints as 0. If every rating is 0 the limit is 0 as well, and the ratings still print as
        // 0.
        double largest = 0;
        for (const NodeRow& row : rows) largest = std::max(largest, std::fabs(row.potential));
        std::vector<std::vector<std::string>> cells{{"rank", "item", "rating", "games", "won", "drawn", "lost", "weight"}};
        cells.reserve(rows.size() + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const NodeRow& row = rows[i];
            // Stands in for a row without a record, so that its line still has all eight cells.
            const ItemRecord none;
            const ItemRecord& r = row.record ? *row.record : none;
            cells.push_back({std::to_string(rank[i]), visible(row.name), sixDigits(shownRating(row.potential, largest)),
                             std::to_string(r.games), std::to_string(r.wins), std::to_string(r.draws),
                             std::to_string(r.losses), sixDigits(row.weight)});
        }
        // One flag for each heading, true for right-aligned; only the item names are set to the
        // left.
        renderAligned(out, cells, {true, false, true, true, true, true, true, true}, "    ", "  ");
        renderInconsistency(out, c, 20);
    }
    out << "\n";
}

// What the table adds after its items' level: the home advantage, the time decay, the
// predictions.
void renderTableExtras(std::ostream& out, const TableRatings& table) {
    if (table.home) out << "    Home advantage: " << homeReading(*table.home, sixDigits) << "\n";
    if (table.halfLife) out << "    Rows weighted by age: half-life " << sixDigits(*table.halfLife) << " days\n";
    // One empty line closes the home and half-life lines together, and is left out when neither
    // was printed.
    if (table.home || table.halfLife) out << "\n";
    if (!table.predicted) return;
    out << "    Predictions (" << predictionReading(table, sixDigits) << "):\n";
    std::vector<std::vector<std::string>> cells = predictionCells(table, sixDigits);
    // Done before the table is laid out, so that the column widths are measured on the text as it
    // will be printed. The heading line passes through too, and a line with fewer cells is left as
    // it is.
    for (auto& line : cells) {
        for (std::size_t k = 1; k <= 2 && k < line.size(); ++k) line[k] = visible(line[k]);
    }
    // The heading line sets the number of columns and must have at least four, since columns 1 to
    // 3 are set without a check. The "figures" column holds words and is not always there, so it
    // is known by its heading.
    std::vector<bool> right(cells[0].size(), true);
    right[1] = right[2] = right[3] = false;
    if (cells[0].back() == "figures") right.back() = false;
    renderAligned(out, cells, right, "    ", "  ");
    out << "\n";
}

// A hierarchy that skips levels: how each component's weights become global weights.
void renderGlobalScales(std::ostream& out, const FlowResult& flow) {
    // The weights already printed stay as W; this line only gives the factor. With W = 0.4 and a
    // scale of 0.5 the global weight is 0.2.
    for (const ComponentResult& c : flow.components) {
        out << "    Comp_" << c.number << " global weight = W x " << c.globalScale << " (its parents' global weights)\n";
    }
}

// Serves the levels of the top-down models and those of each criterion alike, which is why the
// levels are a parameter and not taken from the run. A level without a flow still gets its
// heading, so the reader sees that it exists.
void renderLevels(std::ostream& out, const RunResult& run, const std::vector<LevelResult>& levels) {
    for (const LevelResult& level : levels) {
        out << "\n  Level " << level.level << ". " << visible(level.name) << "\n";
        if (!level.flow) continue;
        renderMessages(out, level.flow->messages);
        // Ratings go before the choice of names: the item level of a run with records prints as
        // ratings even when labelByName is set. Other levels of the same run print as plain
        // weights.
        const bool items = hasRecords(run) && level.level == run.table.itemLevel;
        if (items) {
            renderRatings(out, run, *level.flow);
        } else if (run.labelByName) {
            renderNamedWeights(out, *level.flow, run.levelNames);
        } else {
            renderFlowWeights(out, *level.flow, "    Weights:", 22, 12);
        }
        // Comes right after the weights it explains, before the diagnostics that follow for the
        // same flow.
        if (run.skipsLevels) renderGlobalScales(out, *level.flow);
        renderDiagnosticsText(out, *level.flow, "    ");
        renderUncertaintyText(out, run, *level.flow, "    ");
        if (items) renderTableExtras(out, run.table);
    }
}

// Handles both the full top-down model and its restriction to one root; an empty root means the
// full one. Each later part depends on a field of its own, so a run that stopped early ends after
// the last part it filled.
void renderTopDown(std::ostream& out, const RunResult& run) {
    const TopDownResult& r = run.topDown;
    out << "  model: " << run.htype << "\n";
    if (r.root.empty()) {
        out << " --------------------------\n\n";
    } else {
        out << "  Restriction (root = " << visible(r.root) << ")\n --------------------------\n\n";
    }
    if (!r.initialWeights) return;
    if (r.root.empty()) {
        showMap(out, *r.initialWeights, "init.weight", 13, 7);
    } else {
        // Under a restriction only the root's own initial weight is shown, and a root that is not
        // in the map reads as 0.
        auto root = r.initialWeights->find(r.root);
        out << " init.weight:\n    " << visible(r.root) << " -> " << (root == r.initialWeights->end() ? 0.0 : root->second)
            << "\n";
    }
    if (!r.flowNorms.empty()) showMap(out, r.flowNorms, "flow.norm", 11, 7);
    renderLevels(out, run, run.topDown.levels);
    // These two cover the hierarchy as a whole, so they come once, after the last level.
    if (r.propagated) renderPropagatedText(out, run, *r.propagated);
    if (r.explain) renderExplainText(out, run, *r.explain);
}

void renderCriteria(std::ostream& out, const RunResult& run) {
    out << "  model: ABC\n ---------------------------\n\n";
    const CriteriaResult& r = run.criteria;
    // Without the joined flow only the heading is printed, even if single criteria have levels.
    if (!r.joined) return;
    renderMessages(out, r.joined->messages);
    showMap(out, r.criteriaWeights, "  init.weight", 8, 8);
    showMap(out, r.flowNorms, "  flow.norm", 8, 8);
    out << "\n";
    renderFlowWeights(out, *r.joined, "  Aggregation by criteria: " + visible(r.joined->name), 22, 12);
    renderDiagnosticsText(out, *r.joined, "  ");
    renderUncertaintyText(out, run, *r.joined, "  ");
    // Each criterion prints its levels through renderLevels, under the same rules as a top-down
    // run.
    for (const auto& [criterion, levels] : r.criterionLevels) {
        out << "  Criterion " << criterion << ":\n";
        renderLevels(out, run, levels);
    }
}

void renderDual(std::ostream& out, const RunResult& run) {
    out << "  model: " << run.htype << "\n -------------------\n \n";
    const DualResult& r = run.dual;
    // The lines below read the last step without a check, so a converged result must hold at least
    // one step.
    if (!r.converged) return;
    showSortedMapAs(out, r.steps.back().weights, "Fixed point", 14, 8, visible);
    out << "\n   laststep = " << r.steps.size() << "\n   error = " << r.steps.back().distance << "\n";
    for (const LevelResult& level : r.levels) {
        if (!level.flow) continue;
        // Written to a buffer first, because the level's heading should appear only when its
        // diagnostics or uncertainty have something to say. The weights are not repeated per level
        // here.
        std::ostringstream block;
        renderDiagnosticsText(block, *level.flow, "    ");
        renderUncertaintyText(block, run, *level.flow, "    ");
        if (!block.str().empty()) out << "\n  Level " << level.level << ". " << visible(level.name) << "\n" << block.str();
    }
}

// Prints its own frame with the group type and method in place of renderFrame.
void renderGroup(std::ostream& out, const RunResult& run) {
    const GroupResult& r = run.group;
    out << "\n  ----------------------------------------\n     Group aggregation  (" << visible(run.name)
        << ")\n     group type: " << visible(r.gtype) << "\n         method: " << visible(r.method)
        << "\n  ----------------------------------------\n\n";
    renderMessages(out, r.messages);
    if (!r.joined) return;
    // A negative step means there is no fixed point to report; step 0 counts as one.
    if (r.fixedPointStep >= 0) {
        out << "  #   fix point  #\n  #   step: " << r.fixedPointStep << "\n  #  error: " << r.fixedPointDistance
            << "\n\n";
    }
    showMap(out, visibleKeys(r.initialWeights), "Initial member weights", 24, 7);
    out << "\n";
    renderFlowWeights(out, *r.joined, "  Weight (" + visible(r.joined->name) + ")", 20, 7);
    renderDiagnosticsText(out, *r.joined, "  ");
    renderUncertaintyText(out, run, *r.joined, "  ");
    if (r.propagated) renderPropagatedText(out, run, *r.propagated);
    // As in renderDual, a buffer decides whether the member is named at all: one with nothing to
    // show leaves no empty heading.
    for (const auto& [member, flow] : r.members) {
        std::ostringstream block;
        renderDiagnosticsText(block, flow, "    ");
        renderUncertaintyText(block, run, flow, "    ");
        if (!block.str().empty()) out << "  Member " << visible(member) << ":\n" << block.str();
    }
    renderAgreementText(out, r.agreement);
    // The last line is left without an end, as renderSensitivity and renderSummary both begin with
    // a line break.
    out << "\n  Aggregation method(group): " << visible(r.groupMethod);
}

// ---------------------------------------------------------------- --sensitivity

const char* methodName(SensitivityMethod method) { return method == SensitivityMethod::exact ? "exact" : "sweep"; }

// An alternative as "3.1 (A)", or its name alone where it has no other name.
std::string alternative(const SensitivityResult& r, const std::string& vertex) {
    auto found = r.alternatives.find(vertex);
    return visible(found == r.alternatives.end() || found->second.empty() ? vertex
                                                                          : vertex + " (" + found->second + ")");
}

// Does for a name already at hand what alternative() does by lookup: "2.1" with the name "Cost"
// gives "2.1 (Cost)", and with an empty or equal name just "2.1".
std::string named(const std::string& position, const std::string& name) {
    return visible(name.empty() || name == position ? position : position + " (" + name + ")");
}

// "(no swap)" needs both ends to be without one; if either end has a swap the bounds stand alone.
// The caller pads `what`, which keeps the two intervals of a child in line.
void renderInterval(std::ostream& out, const char* what, const StableInterval& i) {
    out << "      " << what << " [" << i.lower << ", " << i.upper << "]";
    if (!i.lowerSwap && !i.upperSwap) out << " (no swap)";
    out << "\n";
}

void renderChild(std::ostream& out, const SensitivityResult& r, const ChildSensitivity& c) {
    out << "    " << named(c.position, c.name) << ": weight " << c.weight << " (" << methodName(c.method) << ")\n";
    renderInterval(out, "ranking stays in", c.ranking);
    renderInterval(out, "top stays in    ", c.top);
    out << "      swaps: " << c.swapCount;
    // The list may hold fewer swaps than were counted: a count of 12 with 5 kept prints "swaps: 12
    // (the 5 nearest shown)".
    if (c.swaps.size() < c.swapCount) out << " (the " << c.swaps.size() << " nearest shown)";
    out << "\n";
    for (const RankSwap& s : c.swaps) {
        out << "        at " << s.weight << ": " << alternative(r, s.rising) << " passes " << alternative(r, s.falling)
            << "\n";
    }
}

void renderCriticalChange(std::ostream& out, const char* what, const std::optional<CriticalChange>& c) {
    out << "      " << what << ": ";
    if (!c) {
        out << "none\n";
        return;
    }
    // Names the parent only where the change carries one, which tells apart children taken from
    // different parents.
    if (!c->parent.empty()) out << "child of " << c->parent << ", ";
    out << named(c->child, c->name) << " " << c->from << " -> " << c->to << " (by " << c->absolute << ", relative "
        << c->relative << ", " << methodName(c->method) << ")\n";
}

// The four captions are padded to 25 characters, so their values start in one column; a new
// caption has to keep that length.
void renderCritical(std::ostream& out, const std::string& title, const CriticalChanges& c) {
    out << "    " << title << "\n";
    renderCriticalChange(out, "top, smallest change     ", c.topAbsolute);
    renderCriticalChange(out, "top, smallest relative   ", c.topRelative);
    renderCriticalChange(out, "a rank, smallest change  ", c.rankAbsolute);
    renderCriticalChange(out, "a rank, smallest relative", c.rankRelative);
}

void renderSensitivity(std::ostream& out, const SensitivityResult& r) {
    // In proportion means that the siblings keep their ratios: from 0.5, 0.3 and 0.2, moving the
    // first to 0.6 leaves 0.4 for the others, which become 0.24 and 0.16.
    out << "\n\n  Sensitivity (one weight swept over [0, 1], its siblings rescaled in proportion)\n";
    if (noSweepableParent(r)) out << "    no parent with two or more children above the last level\n";
    for (const std::string& line : sensitivityNotSwept(r)) out << "    " << line << "\n";
    for (const ParentSensitivity& p : r.parents) {
        // A parent without a position passes its name twice, so that named() prints it once and
        // without parentheses.
        out << "\n  Parent " << named(p.position.empty() ? p.name : p.position, p.name) << "\n";
        for (const ChildSensitivity& c : p.children) renderChild(out, r, c);
        renderCritical(out, "most critical:", p.critical);
    }
    // With a single parent this block would only repeat the one just printed.
    if (r.parents.size() > 1) {
        out << "\n";
        renderCritical(out, "most critical over every parent:", r.critical);
    }
}

void renderSummary(std::ostream& out, const RunResult& run) {
    out << "\n  Aggregation method(s): " << visible(run.aggregation) << "\n  base: " << run.base << "\n  call: ";
    for (const std::string& word : run.call) out << visible(word) << " ";
    out << "\n\n";
}

}  // namespace

// Each component takes one of two ways to the same layout. Names made of digits and dots are
// printed from the weights as they are, with the label built per line; any others need a second
// map keyed by label, so that equal weights are ordered by what the reader sees.
void renderFlowWeights(std::ostream& out, const FlowResult& flow, const std::string& title, int labelWidth,
                       int keyWidth) {
    if (!title.empty()) out << title << "\n";
    for (const ComponentResult& c : flow.components) {
        const std::string label = "Comp_" + std::to_string(c.number) + " (node -> W)";
        if (labelsKeepNameOrder(c.weights)) {
            showSortedMapAs(out, c.weights, label, labelWidth, keyWidth, vertexLabel);
        } else {
            showSortedMapAs(out, byLabel(c.weights), label, labelWidth, keyWidth, visible);
        }
        renderInconsistency(out, c, keyWidth - 2);
    }
    out << "\n";
}

// Each part has its own flag, so what was reached is printed whatever failed later. A group run
// shows its messages under its own heading, so the load messages are printed here only for the
// other models.
void renderText(std::ostream& out, const RunResult& run) {
    if (run.model != Model::group) renderMessages(out, run.loadMessages);
    if (run.model == Model::group) {
        if (run.group.loaded) renderGroup(out, run);
    } else if (run.started) {
        renderFrame(out, run);
        if (run.model == Model::topDown || run.model == Model::restriction) renderTopDown(out, run);
        if (run.model == Model::criteria) renderCriteria(out, run);
        if (run.model == Model::dual) renderDual(out, run);
    }
    if (run.sensitivity.requested) renderSensitivity(out, run.sensitivity);
    if (run.finished) renderSummary(out, run);
}

// ---------------------------------------------------------------- --print

void renderHierarchy(std::ostream& out, const Hierarchy& h) {
    out << "\n  Printing hierarchy... \n\n";
    out << "  Name: " << visible(h.name()) << "\n";
    out << "  Base: " << h.base() << "\n";
    // A ratio file's judgements are stored, and printed, as their logarithms to the base.
    if (h.scale() == Scale::ratio) out << "  Scale: ratio (the arcs below are log" << h.base() << " of the ratios)\n";
    showMMap(out, h.structure(), "structure: (lev => nodes)", 10, 2);
    out << "    children:  (prnt -> chld)\n";
    showMMap(out, h.childLinks(), "children", 10, 2);
    out << "    parents:  (prnt -> chld)\n";
    showMMap(out, h.parentLinks(), "parents", 10, 2);
    out << "\n  preferences: \n";
    for (const auto& [parent, arcs] : h.preferences()) {
        out << "    parent: " << parent << "\n";
        // A copy, since setting the vertex names changes the edge list and the hierarchy is only
        // read here.
        Edgelist shown = arcs;  // shown with every arc made positive, on its level's names
        shown.setVertexNames(h.arcNames(parent).toVector());
        shown.showEdgelist(out, 10);
    }
    out << "   weights (hierarchy):\n";
    // The numbers come from the hierarchy and are not counted up, so they need not be consecutive.
    for (int level : h.levels()) {
        out << "    level " << level << ": ";
        for (const auto& [n, w] : h.levelWeights(level)) out << n << "(" << w << ") ";
        out << "\n";
    }
    out << "\n  ... Printing hierarchy done. \n";
}
