/*
 * Turns a finished run into the rows, cells and sentences that a report prints. flowViews flattens
 * the result of whichever model ran into one list of flows; componentRows and leftOutRows then
 * build the node rows of a flow through labelled, and ranks numbers rows already sorted by weight.
 * The reading functions phrase single figures as text, and renderAligned writes a grid of cells in
 * padded columns. Views and rows keep pointers into the run, so the RunResult must outlive them
 * and stay unmodified while they are in use.
 */
#include "report/Rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <ostream>

#include "text/Position.h"
#include "text/Visible.h"
#include "text/Width.h"

namespace {

void addLevels(std::vector<FlowView>& views, const std::string& analysis, const std::string& step,
               const std::vector<LevelResult>& levels) {
    for (const LevelResult& level : levels) {
        // A level without a flow gets no view, so the views can be fewer than the levels. The
        // address taken is that of the flow inside the run, not of a copy.
        if (level.flow) views.push_back({analysis, step, level.level, level.name, &*level.flow});
    }
}

std::string degrees(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return std::string(buffer) + "\xC2\xB0";
}

}  // namespace

// Only the result of the model that ran is read. The list is empty for Model::none, and also when
// the chosen model left no flow.
std::vector<FlowView> flowViews(const RunResult& run) {
    std::vector<FlowView> views;
    switch (run.model) {
        case Model::topDown:
        case Model::restriction:
            addLevels(views, run.model == Model::topDown ? "top-down" : "restriction", "", run.topDown.levels);
            break;
        case Model::criteria:
            if (run.criteria.joined) views.push_back({"criteria", "", 0, "", &*run.criteria.joined});
            break;
        case Model::dual:
            // Every level of the dual model carries the number of steps as its step label: with 3
            // steps, each view says "3".
            addLevels(views, "dual", std::to_string(run.dual.steps.size()), run.dual.levels);
            break;
        case Model::group:
            // The binding must stay a reference: the view stores the address of flow, which would
            // dangle if the loop copied the pair.
            for (const auto& [member, flow] : run.group.members) views.push_back({"member", member, 0, "", &flow});
            if (run.group.joined) views.push_back({"group", "", 0, "", &*run.group.joined});
            break;
        case Model::none:
            break;
    }
    return views;
}

// Falls back in stages: a vertex that does not parse as a position keeps its own text as name and
// an empty position; one that parses but has no entry in levelNames keeps that text as both.
NodeRow labelled(const RunResult& run, const std::string& vertex) {
    NodeRow row;
    row.name = vertex;
    const std::optional<Position> position = parsePosition(vertex);
    if (!position) return row;
    row.position = vertex;
    const std::size_t level = static_cast<std::size_t>(position->level);
    const std::size_t place = static_cast<std::size_t>(position->place);
    // Levels count from 0 and places from 1, so level 2, place 3 reads levelNames[2][2]. A
    // negative number has become a huge unsigned one and fails the bounds, while place 0 needs its
    // own test because place - 1 would wrap around.
    if (level < run.levelNames.size() && place >= 1 && place <= run.levelNames[level].size()) {
        row.name = run.levelNames[level][place - 1];
    }
    const TableRatings& table = run.table;
    if (table.itemLevel > 0 && position->level == table.itemLevel && place >= 1 && place <= table.records.size()) {
        row.record = &table.records[place - 1];
    }
    return row;
}

bool hasRecords(const RunResult& run) { return run.table.itemLevel > 0 && !run.table.records.empty(); }

// The caller chooses the precision through number; shortNumber and exactNumber both fit. Without a
// degree of freedom the standard error is not printed at all.
std::string homeReading(const HomeAdvantage& home, std::string (*number)(double)) {
    std::string text = number(home.value);
    if (home.dof > 0) {
        text += " (se " + number(home.se) + " on " + std::to_string(home.dof) + " degrees of freedom)";
    } else {
        text += " (no standard error: no degree of freedom)";
    }
    return text + ", from " + std::to_string(home.games) + " games at home; the ratings are on neutral ground";
}

std::string predictionReading(const TableRatings& table, std::string (*number)(double)) {
    std::string text = "margin of first over second; se of one new game; probabilities by Student's t "
                       "(the normal law beyond 100000 degrees of freedom)";
    if (table.drawBand > 0) {
        text += "; a draw within \xC2\xB1" + number(table.drawBand) + " (the band that the table's draws fill)";
    }
    return text;
}

std::vector<std::vector<std::string>> predictionCells(const TableRatings& table, std::string (*number)(double)) {
    // The header fixes the column order. The optional columns, p_draw and then figures, are
    // appended under the same two conditions here and in each row, so the rows stay as long as the
    // header: 8 cells, or 10 with both.
    std::vector<std::vector<std::string>> cells{{"line", "first", "second", "home", "margin", "se", "dof", "p_first"}};
    const bool draws = table.drawBand > 0;
    const bool estimated = std::any_of(table.predictions.begin(), table.predictions.end(),
                                       [](const Prediction& p) { return !p.exact; });
    if (draws) cells[0].push_back("p_draw");
    if (estimated) cells[0].push_back("figures");
    const auto optional = [number](const std::optional<double>& v) { return v ? number(*v) : std::string(); };
    for (const Prediction& p : table.predictions) {
        const std::string home = p.home > 0 ? "first" : p.home < 0 ? "second" : "";
        // An absent se blanks the dof cell too, so that no count stands beside a missing error.
        cells.push_back({std::to_string(p.line), p.first, p.second, home, number(p.margin), optional(p.se),
                         p.se ? std::to_string(p.dof) : "", optional(p.pFirst)});
        if (draws) cells.back().push_back(optional(p.pDraw));
        if (estimated) cells.back().push_back(p.exact ? "exact" : "estimated");
    }
    return cells;
}

std::vector<NodeRow> componentRows(const RunResult& run, const ComponentResult& component) {
    // Ranked by index first, so that each row is built once in its place; the potentials are
    // in the weights' name order, so each is looked up where the weight is before a search.
    std::vector<const NamedValues::value_type*> entries;
    entries.reserve(component.weights.size());
    for (const auto& entry : component.weights) entries.push_back(&entry);
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices by falling weight. Stability keeps ties in name order: weights 0.5, 0.3, 0.5
    // give the order 0, 2, 1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return entries[a]->second > entries[b]->second; });
    const NamedValues& potentials = component.potentials;
    std::vector<NodeRow> rows;
    rows.reserve(entries.size());
    for (std::size_t k : order) {
        const auto& [vertex, weight] = *entries[k];
        NodeRow& row = rows.emplace_back(labelled(run, vertex));
        row.weight = weight;
        row.globalWeight = weight * component.globalScale;
        // Index k counts in the weights' order, not in rank order. The name is compared because
        // the two lists may differ; on a mismatch find takes over.
        const bool aligned = k < potentials.size() && std::next(potentials.begin(), static_cast<std::ptrdiff_t>(k))->first == vertex;
        auto potential = aligned ? std::next(potentials.begin(), static_cast<std::ptrdiff_t>(k)) : potentials.find(vertex);
        row.potential = potential == potentials.end() ? 0 : potential->second;
        // The uncertainty nodes run parallel to the potentials, so the index is the potential's
        // position, not k. A vertex without a potential shows 0 and gets no uncertainty.
        if (potential != potentials.end() && component.uncertainty && !component.uncertainty->nodes.empty()) {
            row.uncertainty = &component.uncertainty->nodes[static_cast<std::size_t>(potential - potentials.begin())];
        }
    }
    return rows;
}

std::vector<NodeRow> leftOutRows(const RunResult& run, const FlowResult& flow) {
    std::vector<NodeRow> rows;
    for (const std::string& vertex : flow.leftOut) {
        NodeRow row = labelled(run, vertex);
        row.compared = false;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Expects equal weights to be adjacent, as componentRows leaves them. Ties share a rank and the
// next one skips: 0.4, 0.3, 0.3, 0.1 give 1, 2, 2, 4. Only exactly equal weights tie.
std::vector<int> ranks(const std::vector<NodeRow>& rows) {
    std::vector<int> result(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool tie = i > 0 && rows[i].weight == rows[i - 1].weight;
        result[i] = tie ? result[i - 1] : static_cast<int>(i) + 1;
    }
    return result;
}

std::string incReading(const ComponentResult& c) {
    const std::string size = std::to_string(c.size) + " items";
    switch (consistencyOf(c)) {
    case Consistency::undefined: return "undefined: every judgement and every potential difference is 0";
    case Consistency::consistent: return degrees(c.inc) + ": consistent";
    case Consistency::noReference: return degrees(c.inc) + ": no reference value for " + size;
    case Consistency::within05: return degrees(c.inc) + ": within the 5 % reference " + degrees(c.ref05) + " for " + size;
    case Consistency::within10:
        return degrees(c.inc) + ": above the 5 % reference " + degrees(c.ref05) + ", within the 10 % reference " +
               degrees(c.ref10) + " for " + size;
    // Leaves the switch for the return below, which gives the function a value on every path.
    case Consistency::above10: break;
    }
    return degrees(c.inc) + ": above the 10 % reference " + degrees(c.ref10) + " for " + size +
           ": revisit the judgements";
}

std::string nodeText(const RunResult& run, const NodeRow& row) {
    // The position is added only where it tells something more: not when the run labels by name,
    // when there is none, or when it already serves as the name.
    if (run.labelByName || row.position.empty() || row.position == row.name) return visible(row.name);
    return visible(row.name) + " (" + visible(row.position) + ")";
}

// Six significant digits, with a decimal point whatever the locale: 1234567 becomes 1.23457e+06.
// The longest such text is 13 characters, so the buffer suffices.
std::string shortNumber(double value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, written.ptr);
}

bool hasUncertainty(const RunResult& run) {
    for (const FlowView& view : flowViews(run)) {
        for (const ComponentResult& c : view.flow->components) {
            if (c.uncertainty) return true;
        }
    }
    return false;
}

std::string uncertaintyReading(const ComponentUncertainty& u) {
    char buffer[160];
    if (!u.estimable()) {
        return "no estimate: no judgement beyond a spanning tree (0 degrees of freedom), so the judgements' "
               "noise is unknown and no interval is given";
    }
    std::snprintf(buffer, sizeof buffer, "sigma %.4g on %ld degrees of freedom, %g %% intervals", u.sigma, u.dof,
                  u.level);
    std::string text = buffer;
    // This test also protects the unsigned subtraction: 200 exact out of 1000 nodes leaves 800
    // estimated.
    if (u.exactCount < u.nodes.size()) {
        text += ", exact for the " + std::to_string(u.exactCount) + " top-ranked nodes, estimated for the other " +
                std::to_string(u.nodes.size() - u.exactCount);
    }
    if (!u.converged) text += "; a solve missed its tolerance, so the figures are approximate";
    return text;
}

// Writes the shortest text that reads back as the same double, so 0.1 stays "0.1". Not-a-number
// and the infinities are spelled out first, which drops the sign of a nan.
std::string exactNumber(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    return std::string(buffer, end);
}

// The size of right sets the number of columns. A line may have fewer cells but never more, since
// widths and right are indexed without a check.
void renderAligned(std::ostream& out, const std::vector<std::vector<std::string>>& cells, const std::vector<bool>& right,
                   const std::string& lead, const std::string& gap) {
    // Each cell's display width taken once; a line is built in one string, the blanks appended
    // in place (a long table costs one pass per cell, not a padded copy of each).
    std::vector<std::size_t> used;
    used.reserve(cells.size() * right.size());
    std::vector<std::size_t> widths(right.size(), 0);
    for (const auto& line : cells) {
        for (std::size_t k = 0; k < line.size(); ++k) {
            used.push_back(displayWidth(line[k]));
            // A cell wider than kPaddedColumns widens its column only up to that cap, so one long
            // text does not push every line out.
            widths[k] = std::max(widths[k], std::min(used.back(), kPaddedColumns));
        }
    }
    // Runs on across lines, because used is one flat list; both passes must visit the cells in the
    // same order.
    std::size_t at = 0;
    std::string text;
    for (const auto& line : cells) {
        text.assign(lead);
        for (std::size_t k = 0; k < line.size(); ++k, ++at) {
            if (k) text += gap;
            // In a column 12 wide, a cell of 5 gets 7 blanks. One beyond the cap gets none; the
            // bare unsigned difference would wrap around.
            const std::size_t blanks = used[at] < widths[k] ? widths[k] - used[at] : 0;
            if (right[k]) text.append(blanks, ' ');
            text += line[k];
            if (!right[k]) text.append(blanks, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // The newline follows the trimming, so padding after the last cell is never written, and a
        // line of blanks alone comes out empty.
        text += '\n';
        out << text;
    }
}
