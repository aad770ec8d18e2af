/*
 * Writes the explain result as an indented text block, as CSV rows and as an HTML section. The
 * three entry points take the same path: first the judgement sets with their solved components,
 * then the split of a level's potentials, which is optional and skipped when absent. A split
 * component keeps its parts in one flat array, a row per node and a column per parent, so the part
 * of node i from parent p stands at i * width + p. The text and HTML forms share gapLine for the
 * sentences between neighbours.
 */
#include "report/ExplainReport.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include <cstdio>

#include "report/CsvReport.h"
#include "report/HtmlReport.h"
#include "report/Rows.h"
#include "text/Visible.h"

namespace {

// A parent as the user knows it: "Price (2.1)", or its name alone in a table of comparisons.
std::string parentText(const RunResult& run, const std::string& position) {
    return nodeText(run, labelled(run, position));
}

// A signed amount: "+0.2", "-0.04".
std::string signedNumber(double value) { return (value > 0 ? "+" : "") + shortNumber(value); }

// Each component becomes a table of its own: componentRows gives the nodes, ranks gives a parallel
// list, and both are read with the same index. The component line appears only when the set has
// several components, as a single one needs no telling apart.
void renderJudgementSet(std::ostream& out, const RunResult& run, const JudgementSet& set) {
    out << "\n  Parent " << parentText(run, set.parent) << ", its children on level " << set.level << "\n";
    for (const ComponentResult& c : set.own.components) {
        if (set.own.components.size() > 1) out << "    component " << c.number << "\n";
        const std::vector<NodeRow> rows = componentRows(run, c);
        const std::vector<int> rank = ranks(rows);
        // Row 0 is the heading. The flags handed to renderAligned below go by column, true for the
        // numeric ones that stand flush right, so a new column needs a new flag too.
        std::vector<std::vector<std::string>> cells{{"rank", "name", "position", "local weight"}};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            cells.push_back({std::to_string(rank[i]), visible(rows[i].name), visible(rows[i].position), shortNumber(rows[i].weight)});
        }
        renderAligned(out, cells, {true, false, false, true}, "    ", "  ");
        out << "    inconsistency " << incReading(c) << "\n";
    }
}

// "opened by A +0.3, B +0.1; closed by C -0.2": the largest few of each side, the rest summed.
std::string gapLine(const RunResult& run, const PotentialSplit& split, const std::vector<GapTerm>& terms) {
    // Walks one side from its largest term to its smallest and takes iterators of either
    // direction. With amounts 0.5, 0.3, 0.2, 0.1 and 0.05 the first three are named and the other
    // two end the text as ", 2 more +0.15".
    auto side = [&](auto first, auto last) {
        std::string text;
        std::size_t shown = 0;
        double rest = 0;
        std::size_t others = 0;
        for (auto it = first; it != last; ++it) {
            if (shown == kGapTermsShown) {
                rest += it->amount;
                ++others;
                continue;
            }
            text += (shown++ ? ", " : "") + parentText(run, split.parents[it->parent]) + " " + signedNumber(it->amount);
        }
        if (others > 0) text += ", " + std::to_string(others) + " more " + signedNumber(rest);
        return text;
    };
    // The terms must come in descending order of amount: the first negative one then parts the
    // opening side from the closing side. With +0.3, +0.1, -0.05 and -0.2 it points at -0.05.
    const auto closing = std::find_if(terms.begin(), terms.end(), [](const GapTerm& t) { return t.amount < 0; });
    std::string line;
    if (closing != terms.begin()) line += "opened by " + side(terms.begin(), closing);
    // The closing side is read backwards from the end, because its largest amounts stand last: in
    // the example -0.2 comes before -0.05. The reverse iterator made from closing ends that walk
    // just after closing itself has been visited.
    if (closing != terms.end()) line += std::string(line.empty() ? "" : "; ") + "closed by " + side(terms.rbegin(), std::make_reverse_iterator(closing));
    // Only an empty list of terms leaves the line empty.
    return line.empty() ? "no parent tells them apart" : line;
}

// The table has four fixed columns and then one per parent, in the order of split.parents, which
// is also the column order of c.parts.
void renderSplitComponent(std::ostream& out, const RunResult& run, const PotentialSplit& split, const SplitComponent& c) {
    const std::size_t width = split.parents.size();
    std::vector<std::vector<std::string>> cells{{"rank", "node", "weight", "potential"}};
    for (const std::string& parent : split.parents) cells[0].push_back(parentText(run, parent));
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
        // The rank is simply the place in c.nodes, so the nodes have to arrive ranked, highest
        // first.
        cells.push_back({std::to_string(i + 1), nodeText(run, labelled(run, c.nodes[i].vertex)), shortNumber(c.nodes[i].weight),
                         shortNumber(c.nodes[i].potential)});
        // Node i owns the parts from i * width up to, but not including, (i + 1) * width: with 3
        // parents, node 2 has the parts 6, 7 and 8.
        for (std::size_t p = 0; p < width; ++p) cells.back().push_back(shortNumber(c.parts[i * width + p]));
    }
    // Every column holds numbers and stands right, except the node's text in column 1.
    std::vector<bool> right(cells[0].size(), true);
    right[1] = false;
    renderAligned(out, cells, right, "    ", "  ");
    if (c.nodes.size() < 2) return;
    out << "    between neighbours (the gap in potential; the weights' ratio is the base to its power):\n";
    for (std::size_t i = 0; i + 1 < c.nodes.size(); ++i) {
        // Potentials are logarithms of the weights, so a difference here is a ratio there: with
        // base 2, a gap of 1 means that the upper node weighs twice as much as the lower.
        const double gap = c.nodes[i].potential - c.nodes[i + 1].potential;
        out << "      " << nodeText(run, labelled(run, c.nodes[i].vertex)) << " over "
            << nodeText(run, labelled(run, c.nodes[i + 1].vertex)) << " by " << shortNumber(gap) << ": "
            << gapLine(run, split, gapTerms(split, c, i)) << "\n";
    }
}

void renderSplit(std::ostream& out, const RunResult& run, const PotentialSplit& split) {
    out << "\n  What makes the result: level " << split.level << ". " << visible(split.levelName)
        << ", each potential split into one part per parent\n";
    for (const SplitComponent& c : split.components) {
        if (split.components.size() > 1) out << "    component " << c.number << "\n";
        renderSplitComponent(out, run, split, c);
    }
    out << "    the parts sum to the potentials within " << shortNumber(split.deviation) << "\n";
}

// --------------------------------------------------------------------- CSV

// The fields of a node's or a parent's position and name: "level,place,name".
std::string nodeFields(const RunResult& run, const std::string& vertex) {
    // csvPosition yields two fields, the level and the place, so the result fills three columns
    // and not two.
    const NodeRow row = labelled(run, vertex);
    return csvPosition(row.position) + "," + csvField(row.name);
}

}  // namespace

void renderExplainText(std::ostream& out, const RunResult& run, const ExplainResult& explain) {
    out << "\n  Judgement sets: each parent's judgements solved alone\n";
    for (const JudgementSet& set : explain.sets) renderJudgementSet(out, run, set);
    if (explain.split) renderSplit(out, run, *explain.split);
}

// Both kinds of row fill the same 16 columns, and a field that does not apply stays empty. A
// column added to the heading must therefore be added to both kinds.
void renderExplainCsv(std::ostream& out, const RunResult& run, const ExplainResult& explain) {
    out << "kind,parent_level,parent_place,parent_name,component,rank,node_level,place,name,weight,potential,part,inc,"
           "reference_05,reference_10,reading\r\n";
    for (const JudgementSet& set : explain.sets) {
        const std::string parent = nodeFields(run, set.parent);
        for (const ComponentResult& c : set.own.components) {
            // These four fields belong to the component and are repeated on each of its rows. A
            // reference that is not positive counts as none and leaves its field empty.
            const std::string index = exactNumber(c.inc) + "," + (c.ref05 > 0 ? exactNumber(c.ref05) : "") + "," +
                                      (c.ref10 > 0 ? exactNumber(c.ref10) : "") + "," + consistencyName(consistencyOf(c));
            const std::vector<NodeRow> rows = componentRows(run, c);
            const std::vector<int> rank = ranks(rows);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The parent's text fills three columns and csvPosition two; the double comma
                // before the index leaves the part column empty.
                out << "local," << parent << "," << c.number << "," << rank[i] << "," << csvPosition(rows[i].position) << ","
                    << csvField(rows[i].name) << "," << exactNumber(rows[i].weight) << "," << exactNumber(rows[i].potential)
                    << ",," << index << "\r\n";
            }
        }
    }
    if (!explain.split) return;
    const PotentialSplit& split = *explain.split;
    const std::size_t width = split.parents.size();
    // The rows go parent by parent, so a node comes up once under every parent, each time with its
    // weight and potential repeated and another part beside them.
    for (std::size_t p = 0; p < width; ++p) {
        const std::string parent = nodeFields(run, split.parents[p]);
        for (const SplitComponent& c : split.components) {
            for (std::size_t i = 0; i < c.nodes.size(); ++i) {
                const SplitNode& node = c.nodes[i];
                // The commas at the end stand for the empty index, reference and reading fields.
                out << "part," << parent << "," << c.number << "," << i + 1 << "," << nodeFields(run, node.vertex) << ","
                    << exactNumber(node.weight) << "," << exactNumber(node.potential) << ","
                    << exactNumber(c.parts[i * width + p]) << ",,,,\r\n";
            }
        }
    }
}

// --------------------------------------------------------------------- HTML

namespace {

// The colour of parent p: hues spread round the circle, alike in light and dark.
std::string partColour(std::size_t p) {
    // A step of 137 degrees sets neighbouring parents far apart: the first four get 210, 347, 124
    // and 261. As 137 and 360 share no factor, no hue comes twice among the first 360 parents.
    // Legend and bars agree because both ask with the parent's index.
    return "hsl(" + std::to_string((210 + p * 137) % 360) + " 55% 52%)";
}

// The largest extent of a node's positive and of its negative parts: the scale of the bars.
double largestSide(const PotentialSplit& split, const SplitComponent& c, std::size_t drawn) {
    // Only the drawn nodes count, so a node left off the chart cannot shrink the bars.
    const std::size_t width = split.parents.size();
    double largest = 0;
    for (std::size_t i = 0; i < drawn; ++i) {
        double up = 0;
        double down = 0;
        // The conditional picks which sum to add to. Parts of 0.4, -0.1 and 0.3 give up = 0.7 and
        // down = -0.1, so this node needs a scale of 0.7.
        for (std::size_t p = 0; p < width; ++p) (c.parts[i * width + p] > 0 ? up : down) += c.parts[i * width + p];
        largest = std::max({largest, up, -down});
    }
    return largest;
}

// One node's parts stacked from the zero line in the middle: positive ones rightwards,
// negative ones leftwards, in parent order.
void renderStack(std::ostream& out, const RunResult& run, const PotentialSplit& split, const SplitComponent& c,
                 std::size_t i, double largest) {
    const std::size_t width = split.parents.size();
    const SplitNode& node = c.nodes[i];
    const std::string name = htmlEscape(labelled(run, node.vertex).name);
    out << "<div class=\"split-row\" data-potential=\"" << exactNumber(node.potential) << "\"><span class=\"rank\">" << i + 1
        << "</span><span class=\"bar-name\">" << name
        << "</span><svg class=\"stack\" viewBox=\"0 0 1000 10\" preserveAspectRatio=\"none\"><title>" << name
        << ": potential " << htmlNumber(node.potential) << "</title>";
    // The drawing is 1000 units wide with zero at 500. Each side keeps its outer edge, where the
    // next part of that sign begins.
    double right = 500;
    double left = 500;
    for (std::size_t p = 0; p < width; ++p) {
        const double part = c.parts[i * width + p];
        // The largest side fills its whole half. On a scale of 0.7 the parts 0.4, -0.1 and 0.3 get
        // extents of 285.71, 71.43 and 214.29: the positive ones run from 500 to 785.71 and on to
        // 1000, the negative one from 428.57 to 500.
        const double extent = largest > 0 ? 500 * std::abs(part) / largest : 0;
        // A zero part gets no rectangle, and on a zero scale no part does; the legend still names
        // the parent.
        if (extent == 0) continue;
        double& edge = part > 0 ? right : left;
        // A rectangle grows rightwards from x, so a negative part starts at its far end. x must be
        // taken before the next line, since edge is a reference to the running side.
        const double x = part > 0 ? edge : edge - extent;
        edge += part > 0 ? extent : -extent;
        char rect[160];
        std::snprintf(rect, sizeof rect, "<rect x=\"%.2f\" width=\"%.2f\" height=\"10\" fill=\"", x, extent);
        out << rect << partColour(p) << "\" data-part=\"" << exactNumber(part) << "\"><title>"
            << htmlEscape(labelled(run, split.parents[p]).name) << ": " << htmlNumber(part) << "</title></rect>";
    }
    out << "<line class=\"zero\" x1=\"500\" x2=\"500\" y1=\"0\" y2=\"10\"/></svg><span class=\"value\">"
        << htmlNumber(node.potential) << "</span></div>\n";
}

void renderSplitHtml(std::ostream& out, const RunResult& run, const PotentialSplit& split) {
    out << "<h3>Level " << split.level << " " << htmlEscape(split.levelName) << ", each potential split by parent</h3>\n"
        << "<p class=\"note\">A node's potential is the sum of its parts, one per parent: the part the parent's "
           "judgements alone give it (right of the line for, left against). The parts sum to the potentials within "
        << htmlNumber(split.deviation) << ".</p>\n<ul class=\"legend\">";
    for (std::size_t p = 0; p < split.parents.size(); ++p) {
        out << "<li><span class=\"key\" style=\"background:" << partColour(p) << "\"></span>"
            << htmlEscape(labelled(run, split.parents[p]).name) << "</li>";
    }
    out << "</ul>\n";
    for (const SplitComponent& c : split.components) {
        const std::size_t drawn = std::min(c.nodes.size(), htmlChartBars);
        out << "<figure class=\"chart split\"><figcaption>Component " << c.number << " (" << c.nodes.size()
            << " items)</figcaption>\n<div class=\"bars\">\n";
        // The scale is worked out per component, so bar lengths compare within one figure and not
        // between figures.
        const double largest = largestSide(split, c, drawn);
        for (std::size_t i = 0; i < drawn; ++i) renderStack(out, run, split, c, i, largest);
        out << "</div>\n";
        if (drawn < c.nodes.size()) {
            out << "<p class=\"note\">The " << drawn << " highest of " << c.nodes.size() << " are drawn.</p>\n";
        }
        if (drawn > 1) {
            out << "<p class=\"critical-title\">Between neighbours</p><ul class=\"gaps\">";
            for (std::size_t i = 0; i + 1 < drawn; ++i) {
                // gapLine returns plain text with names in it, hence the escape around its whole
                // result.
                out << "<li>" << htmlEscape(labelled(run, c.nodes[i].vertex).name) << " over "
                    << htmlEscape(labelled(run, c.nodes[i + 1].vertex).name) << " by "
                    << htmlNumber(c.nodes[i].potential - c.nodes[i + 1].potential) << ": "
                    << htmlEscape(gapLine(run, split, gapTerms(split, c, i))) << "</li>";
            }
            out << "</ul>\n";
        }
        out << "</figure>\n";
    }
}

}  // namespace

void renderExplainHtml(std::ostream& out, const RunResult& run) {
    if (!run.topDown.explain) return;
    const ExplainResult& explain = *run.topDown.explain;
    out << "<section id=\"explain\"><h2>What makes the result</h2>\n<h3>Each parent's judgements alone</h3>\n"
           "<p class=\"note\">Every parent's judgements solved on their own: the local weights, and how far the "
           "judgements disagree with one another.</p>\n";
    for (const JudgementSet& set : explain.sets) {
        // The label goes in unescaped: renderFlowFigures escapes it while writing, and doing so
        // here too would show the entities on the page.
        renderFlowFigures(out, run, set.own, "Parent " + parentText(run, set.parent));
    }
    if (explain.split) renderSplitHtml(out, run, *explain.split);
    out << "</section>\n";
}
