/*
 * Turns a run's result into one HTML page with its styles and SVG drawings inline, written
 * straight to the stream. Most figures follow one path: flowViews lists the solved flows,
 * renderFlow walks their components, and renderComponent draws a gauge and then either ranked bars
 * or a ratings table from componentRows. The tree is separate: nodeWeights collects weights,
 * layoutTree fixes the coordinates, and edges and boxes are drawn from that layout. Labels travel
 * as raw text and are escaped where they are written, except in renderBox, which expects escaped
 * text. Readers see rounded numbers, while data attributes carry exact ones.
 */
#include "report/HtmlReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>

#include "report/ExplainReport.h"
#include "report/HtmlDiagnostics.h"
#include "report/Rows.h"
#include "report/SensitivityReport.h"
#include "report/UncertaintyReport.h"

// The page is built from sections, each a function of the result that writes nothing when
// the run holds no data for it: the summary, the hierarchy's tree, the analysis' own inputs
// (criteria weights, dual steps, group members), and the weights of every solved flow.
// Further analyses add a section function and one call in renderHtml.

namespace {

// Colours go through the custom properties on :root, which the dark and print blocks redefine; the
// print block stands last so that it wins over the dark one at equal specificity. The class names
// are the link to the render functions, including those of the explain section, so a renamed class
// must change in both places. The four grid columns of .row match the four children that
// renderBarRow writes: rank, name, bar and value.
const char* const styleSheet = R"css(
:root{color-scheme:light dark;--fg:#1c2128;--bg:#fff;--muted:#59636e;--bar:#2f6db5;--track:#e4e9ef;
--line:#b8c1cc;--node:#f2f5f9;--ok:#3c9a5f;--warn:#d6a01e;--bad:#c8463b;--mark:#1c2128}
@media (prefers-color-scheme:dark){:root{--fg:#e3e7ec;--bg:#15181c;--muted:#9ba5b0;--bar:#6ea8ea;
--track:#2a3139;--line:#4b545e;--node:#20262d;--ok:#4fb377;--warn:#e0b23a;--bad:#e06a5f;--mark:#f2f4f6}}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0 auto;max-width:72rem;padding:1rem;font:15px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif;
color:var(--fg);background:var(--bg);overflow-wrap:anywhere}
h1{font-size:1.6rem;margin:.2rem 0 .6rem}h2{font-size:1.25rem;margin:1.6rem 0 .6rem;border-bottom:1px solid var(--line)}
h3{font-size:1.05rem;margin:1.2rem 0 .4rem}
.facts{display:grid;grid-template-columns:max-content minmax(0,1fr);gap:.1rem .8rem;margin:0}
.facts dt{color:var(--muted)}.facts dd{margin:0}
.muted,.note{color:var(--muted)}.note{font-size:.9rem}
svg{max-width:100%}
.tree svg{display:block;width:100%;height:auto;margin:0 auto}
.tree .edge{stroke:var(--line);stroke-width:1.2}
.tree .node rect,.tree .more rect{fill:var(--node);stroke:var(--line)}.tree .off rect,.tree .more rect{stroke-dasharray:3 3}
.tree text{fill:var(--fg);font-size:13px;text-anchor:middle}.tree .wt{fill:var(--muted);font-size:12px}
.tree .lvl{text-anchor:start;fill:var(--muted);font-size:12px}
figure{margin:.6rem 0 1.2rem;padding:.6rem .8rem;border:1px solid var(--line);border-radius:6px}
figcaption{font-weight:600;margin-bottom:.4rem}
.bars{display:grid;gap:.15rem}
.row{display:grid;grid-template-columns:2.2rem minmax(0,12rem) minmax(3rem,1fr) 5rem;gap:.6rem;align-items:center}
.rank{color:var(--muted);text-align:right}.value{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
.bar{display:block;width:100%;height:.9rem}.bar .track{fill:var(--track)}.bar .fill{fill:var(--bar)}
.gauge{display:block;width:20rem;height:auto}.gauge text{fill:var(--muted);font-size:11px}
.gauge .from{text-anchor:end}.gauge .to{text-anchor:start}
.gauge .ok{fill:var(--ok)}.gauge .warn{fill:var(--warn)}.gauge .bad{fill:var(--bad)}.gauge .plain{fill:var(--track)}
.gauge .marker{fill:var(--mark);stroke:var(--mark)}.gauge .ref{stroke:var(--muted)}
.scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums;overflow-wrap:normal}
th,td{padding:.15rem .4rem;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}
td.num,th.num{text-align:right}td.num{white-space:nowrap}
.messages{color:var(--muted);font-size:.9rem}
.sweeps{display:grid;gap:.2rem;margin-bottom:.5rem}
.sens-row{display:grid;grid-template-columns:minmax(0,12rem) minmax(3rem,1fr) 5rem;gap:.6rem;align-items:center}
.sweep{display:block;width:100%;height:1.2rem}.sweep .track{fill:var(--track)}.sweep .top{fill:var(--bar);opacity:.35}
.sweep .ranking{fill:var(--bar)}.sweep line{vector-effect:non-scaling-stroke}
.sweep .threshold{stroke:var(--bad);stroke-width:2}.sweep .current{stroke:var(--mark);stroke-width:4}
.critical-title{font-weight:600;margin:.5rem 0 .2rem}.critical{margin:0;padding-left:1.2rem}
.split-row{display:grid;grid-template-columns:2.2rem minmax(0,12rem) minmax(3rem,1fr) 5rem;gap:.6rem;align-items:center}
.stack{display:block;width:100%;height:1rem}.stack .zero{stroke:var(--mark);vector-effect:non-scaling-stroke}
.legend{display:flex;flex-wrap:wrap;gap:.2rem 1rem;margin:.3rem 0 .6rem;padding:0;list-style:none}
.legend .key{display:inline-block;width:.8rem;height:.8rem;margin-right:.3rem;vertical-align:-.1rem}
.gaps{margin:.3rem 0;padding-left:1.2rem}
@media (max-width:32rem){body{padding:.6rem;font-size:14px}
.row{grid-template-columns:1.6rem minmax(0,6rem) minmax(2rem,1fr) 4.6rem;gap:.4rem}
.sens-row{grid-template-columns:minmax(0,6rem) minmax(2rem,1fr) 4.6rem;gap:.4rem}.value{font-size:.9em}}
@media print{@page{size:A4;margin:14mm}body{max-width:none;padding:0;font-size:10pt;color:#000;background:#fff}
:root{--fg:#000;--bg:#fff;--muted:#444;--line:#999;--node:#fff;--track:#e6e6e6;--bar:#2f6db5;--mark:#000}
figure,.tree,tr{break-inside:avoid}h2,h3{break-after:avoid}*{print-color-adjust:exact;-webkit-print-color-adjust:exact}}
)css";

// Four significant digits for the reader: 0.123456 becomes 0.1235 and 12345.6 becomes 1.235e+04.
std::string number(double value) {
    if (!std::isfinite(value)) return "\xE2\x80\x93";  // an en dash: no value
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}

// The exact value for a data attribute (read back by tools); empty where there is none.
std::string exact(double value) { return std::isfinite(value) ? exactNumber(value) : ""; }

// At most `limit` characters (UTF-8 code points), cut with an ellipsis.
std::string shortened(const std::string& text, std::size_t limit) {
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In UTF-8 each byte after a character's first has the form 10xxxxxx; skipping those
        // counts characters, not bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The cut falls before the first byte of the character that is one too many, so no
        // character is split. With a limit of 3, "abcd" becomes "abc" and the ellipsis, which
        // comes on top of the limit.
        if (++points > limit) return text.substr(0, i) + "\xE2\x80\xA6";
    }
    return text;
}

// ---- bar charts ---------------------------------------------------------------------------

// The x coordinate of a weight on a bar scaled to `largest` (0 .. 1000).
std::string barX(double weight, double largest) {
    // Testing largest first avoids a division by zero, and a weight that is not finite gives an
    // empty bar. The clamp keeps the result on the drawing: 0.3 against a largest of 0.4 gives
    // 750.00, and 0.5 against 0.4 gives 1000.00.
    const double fraction = largest > 0 && std::isfinite(weight) ? std::clamp(weight / largest, 0.0, 1.0) : 0.0;
    char x[32];
    std::snprintf(x, sizeof x, "%.2f", 1000 * fraction);
    return x;
}

// With --uncertainty: the weight's interval as an error bar across the bar (cut at its end).
std::string errorBar(const NodeUncertainty& u, double largest) {
    const std::string low = barX(u.weightLow, largest);
    const std::string high = barX(u.weightHigh, largest);
    // Three lines: the interval at half height and an upright cap at either end. The bar's drawing
    // is stretched to the width of its column, so without the non-scaling stroke the caps would be
    // stretched with it.
    return "<line class=\"interval\" x1=\"" + low + "\" x2=\"" + high + "\" y1=\"5\" y2=\"5\" stroke=\"currentColor\" "
           "stroke-width=\"2\" vector-effect=\"non-scaling-stroke\"/><line x1=\"" + low + "\" x2=\"" + low +
           "\" y1=\"1\" y2=\"9\" stroke=\"currentColor\" vector-effect=\"non-scaling-stroke\"/><line x1=\"" + high +
           "\" x2=\"" + high + "\" y1=\"1\" y2=\"9\" stroke=\"currentColor\" vector-effect=\"non-scaling-stroke\"/>";
}

// With --uncertainty: the probability that the node stands above the next one, after its name.
std::string nextProbability(const NodeUncertainty& u) {
    // A row without this probability gets no text at all. One that is not marked exact gets
    // "(est.)" after the figure.
    if (!u.pAboveNext) return "";
    char p[32];
    std::snprintf(p, sizeof p, "%.2f", *u.pAboveNext);
    return " <small class=\"p-next\" title=\"probability that it ranks above the next\">P&gt;next " + std::string(p) +
           (u.exact ? "" : " (est.)") + "</small>";
}

// How a component's bars show the nodes' global weights (D44): `none` for weights that are not
// a hierarchy level's, `attribute` as data only, `shown` beside the weight as well (a
// hierarchy that skips levels).
enum class GlobalWeights { none, attribute, shown };

// One ranked bar row: rank, name, the bar scaled to the largest weight, the value; with
// --uncertainty the weight's interval across the bar and the probability above the next.
void renderBarRow(std::ostream& out, int rank, const NodeRow& row, double largest, GlobalWeights global) {
    // A negative weight is drawn as an empty bar, while the value beside it still shows the real
    // number.
    const std::string width = barX(std::max(0.0, row.weight), largest);
    const std::string name = htmlEscape(row.name);
    // Null when the row has no uncertainty, so each use below tests it first.
    const NodeUncertainty* u = row.uncertainty;
    // The attribute is left open on purpose: the next piece, data-global or data-position, begins
    // with the closing quote. An attribute put in between has to keep to this pattern.
    out << "<div class=\"row\" data-weight=\"" << exact(row.weight);
    if (global != GlobalWeights::none) out << "\" data-global=\"" << exact(row.globalWeight);
    out << "\" data-position=\"" << htmlEscape(row.position)
        << "\"><span class=\"rank\">" << rank << "</span><span class=\"bar-name\">" << name
        << (u ? nextProbability(*u) : "");
    if (global == GlobalWeights::shown) out << " <small class=\"global\">global " << number(row.globalWeight) << "</small>";
    out << "</span><svg class=\"bar\" viewBox=\"0 0 1000 10\" preserveAspectRatio=\"none\"><title>" << name << ": "
        << number(row.weight);
    if (u) out << " (" << number(u->weightLow) << " to " << number(u->weightHigh) << ")";
    if (global == GlobalWeights::shown) out << ", global weight " << number(row.globalWeight);
    out << "</title><rect class=\"track\" width=\"1000\" height=\"10\"/><rect class=\"fill\" width=\"" << width
        << "\" height=\"10\"/>" << (u ? errorBar(*u, largest) : "") << "</svg><span class=\"value\">"
        << number(row.weight) << "</span></div>\n";
}

// The rows past the chart, as a table.
void renderRestTable(std::ostream& out, const std::vector<NodeRow>& rows, const std::vector<int>& rank,
                     GlobalWeights global) {
    // Decides on the heading's extra column and on the extra cell in each row, which must agree or
    // the columns shift.
    const bool shown = global == GlobalWeights::shown;
    out << "<div class=\"scroll\"><table class=\"rest\"><thead><tr><th class=\"num\">rank</th><th>name</th><th>position</th>"
           "<th class=\"num\">weight</th>"
        << (shown ? "<th class=\"num\">global weight</th>" : "") << "</tr></thead><tbody>\n";
    // Starts where the chart stopped. The ranks were worked out over all rows, so index i fits
    // both lists and the ranking runs on from the chart.
    for (std::size_t i = htmlChartBars; i < rows.size(); ++i) {
        // As in the bar rows, the quote is closed by whichever piece comes next.
        out << "<tr data-weight=\"" << exact(rows[i].weight);
        if (global != GlobalWeights::none) out << "\" data-global=\"" << exact(rows[i].globalWeight);
        out << "\"><td class=\"num\">" << rank[i]
            << "</td><td class=\"name\">" << htmlEscape(rows[i].name) << "</td><td>" << htmlEscape(rows[i].position)
            << "</td><td class=\"num\">" << number(rows[i].weight) << "</td>";
        if (shown) out << "<td class=\"num\">" << number(rows[i].globalWeight) << "</td>";
        out << "</tr>\n";
    }
    out << "</tbody></table></div>\n";
}

// Rows ranked largest first as a bar chart of at most htmlChartBars bars, the rest in a table.
void renderBars(std::ostream& out, const std::vector<NodeRow>& rows, GlobalWeights global) {
    const std::vector<int> rank = ranks(rows);
    // The first row sets the scale, so the rows must come sorted with the largest weight first.
    // Otherwise larger ones further down would be cut at full width.
    const double largest = rows.empty() ? 0.0 : rows.front().weight;
    const std::size_t drawn = std::min(rows.size(), htmlChartBars);
    out << "<div class=\"bars\">\n";
    for (std::size_t i = 0; i < drawn; ++i) renderBarRow(out, rank[i], rows[i], largest, global);
    out << "</div>\n";
    // The rest table is reached only with more rows than htmlChartBars.
    if (drawn == rows.size()) return;
    out << "<p class=\"note\">The " << drawn << " largest of " << rows.size() << " weights are drawn; the other "
        << rows.size() - drawn << " are listed below.</p>\n";
    renderRestTable(out, rows, rank, global);
}

// ---- the inconsistency gauge --------------------------------------------------------------

// The gauge's scale: every index and reference on one scale of 0 to 90 degrees, from x = 10
// to x = 290 of the drawing.
constexpr double gaugeTop = 90;

// Maps degrees to the drawing and holds them within its ends: 0 gives 10, 45 gives 150, 90 gives
// 290, and 120 gives 290 too.
double gaugeX(double degrees) { return 10 + 280 * std::min(std::max(degrees, 0.0), gaugeTop) / gaugeTop; }

void renderBand(std::ostream& out, const char* kind, double from, double to) {
    const double x0 = gaugeX(from);
    char rect[160];
    // The width is the distance between two mapped ends. Should the band's end lie before its
    // start, it becomes 0, because SVG does not allow a negative width.
    std::snprintf(rect, sizeof rect, "<rect class=\"%s\" x=\"%.1f\" y=\"8\" width=\"%.1f\" height=\"10\"/>", kind, x0,
                  std::max(0.0, gaugeX(to) - x0));
    out << rect;
}

// A reference value: a tick across the scale and its label, which starts at the value on
// row `y`. The references lie below 22 degrees: the 5 % one's label on the first row between
// "0" and "90", the 10 % one's on a second row, so that the two never overprint.
void renderReference(std::ostream& out, double at, const std::string& label, double y) {
    char tick[200];
    // Only numbers and fixed text go through the buffer; the label is streamed after it, so its
    // length does not matter. The temporary string behind c_str() lives until the call is over.
    std::snprintf(tick, sizeof tick,
                  "<line class=\"ref\" data-at=\"%s\" x1=\"%.1f\" y1=\"6\" x2=\"%.1f\" y2=\"20\"/>"
                  "<text class=\"to\" x=\"%.1f\" y=\"%.0f\">",
                  exact(at).c_str(), gaugeX(at), gaugeX(at), gaugeX(at), y);
    out << tick << htmlEscape(label) << "</text>";
}

// The index as a marker on the 0-90 degree scale coloured by its reference values; a
// component without reference values (too few or too many items) gets its reading alone.
void renderGauge(std::ostream& out, const ComponentResult& c) {
    const std::string reading = incReading(c);
    // A gauge needs at least four items and both references; otherwise there would be no limits to
    // colour the scale by.
    const bool referenced = c.size >= 4 && c.ref05 > 0 && c.ref10 > 0;
    if (!std::isfinite(c.inc) || !referenced) {
        // Keeps the sentence from saying the same thing twice: the addition is left out when the
        // reading already speaks of no reference, or when there is no finite index to compare.
        const bool said = reading.find("no reference") != std::string::npos || !std::isfinite(c.inc);
        out << "<p class=\"inc\">Inconsistency index " << htmlEscape(reading)
            << (said ? "" : "; no reference value for " + std::to_string(c.size) + " items") << "</p>\n";
        return;
    }
    out << "<svg class=\"gauge\" viewBox=\"0 0 300 46\" role=\"img\" aria-label=\"Inconsistency index "
        << htmlEscape(reading) << "\"><title>Inconsistency index " << htmlEscape(reading) << "</title>";
    // Later shapes cover earlier ones, so the plain band across the whole scale comes first and
    // the coloured ones lie on it. With references of 10 and 15 degrees the first band ends at x =
    // 41.1, the second at 56.7 and the third at 290.
    renderBand(out, "scale plain", 0, gaugeTop);
    renderBand(out, "ok", 0, c.ref05);
    renderBand(out, "warn", c.ref05, c.ref10);
    renderBand(out, "bad", c.ref10, gaugeTop);
    renderReference(out, c.ref05, "5 % " + number(c.ref05) + "\xC2\xB0", 31);
    renderReference(out, c.ref10, "10 % " + number(c.ref10) + "\xC2\xB0", 43);
    out << "<text class=\"to\" x=\"10\" y=\"31\">0\xC2\xB0</text><text class=\"from\" x=\"290\" y=\"31\">90\xC2\xB0</text>";
    char marker[240];
    const double x = gaugeX(c.inc);
    // The path draws a triangle whose tip points down at the index, then a line through the scale
    // from there. The position is held within the scale, while data-at keeps the index as it is.
    std::snprintf(marker, sizeof marker, "<path class=\"marker\" data-at=\"%s\" d=\"M%.1f 4 l-5 -4 h10 z M%.1f 4 v17\"/>",
                  exact(c.inc).c_str(), x, x);
    out << marker << "</svg>\n<p class=\"inc\">Inconsistency index " << htmlEscape(reading) << "</p>\n";
}

// ---- flows --------------------------------------------------------------------------------

// A table's items, ranked: the rating first, then the games and the record, then the weight.
void renderRatingsTable(std::ostream& out, const std::vector<NodeRow>& rows) {
    // Unlike the bar chart, this table lists every row, however many there are.
    const std::vector<int> rank = ranks(rows);
    out << "<div class=\"scroll\"><table class=\"ratings\"><thead><tr><th class=\"num\">rank</th><th>name</th>"
           "<th class=\"num\">rating</th><th class=\"num\">games</th><th class=\"num\">won</th>"
           "<th class=\"num\">drawn</th><th class=\"num\">lost</th><th class=\"num\">weight</th><th>position</th>"
           "</tr></thead><tbody>\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NodeRow& row = rows[i];
        // The caller looks only at the first row's record, so a later row may have none; it then
        // shows a default record instead of reading through a null pointer.
        const ItemRecord none;
        const ItemRecord& r = row.record ? *row.record : none;
        out << "<tr data-weight=\"" << exact(row.weight) << "\"><td class=\"num\">" << rank[i]
            << "</td><td class=\"name\">" << htmlEscape(row.name) << "</td><td class=\"num\">" << number(row.potential)
            << "</td><td class=\"num\">" << r.games << "</td><td class=\"num\">" << r.wins << "</td><td class=\"num\">"
            << r.draws << "</td><td class=\"num\">" << r.losses << "</td><td class=\"num\">" << number(row.weight)
            << "</td><td>" << htmlEscape(row.position) << "</td></tr>\n";
    }
    out << "</tbody></table></div>\n";
}

// What a table of comparisons adds: the home advantage, the time decay, the predictions.
void renderTableRatings(std::ostream& out, const TableRatings& table) {
    // Any one of the three opens the section, and each then writes only its own part.
    if (!table.home && !table.halfLife && !table.predicted) return;
    out << "<section id=\"ratings\"><h2>Ratings</h2>\n";
    if (table.home) out << "<p>Home advantage " << htmlEscape(homeReading(*table.home, number)) << ".</p>\n";
    if (table.halfLife) out << "<p>Rows weighted by age: half-life " << number(*table.halfLife) << " days.</p>\n";
    if (table.predicted) {
        out << "<h3>Predictions</h3>\n<p class=\"note\">" << htmlEscape(predictionReading(table, number))
            << "</p>\n<div class=\"scroll\"><table class=\"predictions\"><thead><tr>";
        // The first row of cells is the heading and the rows after it are the predictions, so
        // there must be at least one row. Passing number along makes these figures look like those
        // on the rest of the page.
        const std::vector<std::vector<std::string>> cells = predictionCells(table, number);
        for (const std::string& head : cells[0]) out << "<th>" << htmlEscape(head) << "</th>";
        out << "</tr></thead><tbody>\n";
        for (std::size_t i = 1; i < cells.size(); ++i) {
            out << "<tr>";
            for (const std::string& cell : cells[i]) out << "<td>" << htmlEscape(cell) << "</td>";
            out << "</tr>\n";
        }
        out << "</tbody></table></div>\n";
    }
    out << "</section>\n";
}

// The caption is built as raw text and escaped in both places where it is written, the aria-label
// and the figcaption.
void renderComponent(std::ostream& out, const RunResult& run, const ComponentResult& c, const std::string& label) {
    const std::string caption = label + ", component " + std::to_string(c.number) + " (" + std::to_string(c.size) +
                                (c.size == 1 ? " item)" : " items)");
    out << "<figure class=\"chart component\" aria-label=\"Weights ranked: " << htmlEscape(caption) << "\"><figcaption>"
        << htmlEscape(caption) << "</figcaption>\n";
    renderGauge(out, c);
    const std::vector<NodeRow> rows = componentRows(run, c);
    // The first row speaks for the whole component: if it has a record, all rows go into the
    // ratings table and no bars are drawn. The empty test must come first, since front() needs a
    // row.
    if (!rows.empty() && rows.front().record != nullptr) {
        renderRatingsTable(out, rows);
    } else {
        renderBars(out, rows, run.skipsLevels ? GlobalWeights::shown : GlobalWeights::attribute);
    }
    out << "</figure>\n";
}

// Shared by the weights section, the members' section and, through renderFlowFigures, the explain
// section. The label is raw text here as well.
void renderFlow(std::ostream& out, const RunResult& run, const FlowResult& flow, const std::string& label) {
    for (const ComponentResult& c : flow.components) renderComponent(out, run, c, label);
    // Nodes that no judgement touches are in no component, so they would vanish from the page
    // without this line.
    const std::vector<NodeRow> left = leftOutRows(run, flow);
    if (!left.empty()) {
        out << "<p class=\"note\">Not compared (on no judgement): ";
        for (std::size_t i = 0; i < left.size(); ++i) out << (i ? ", " : "") << htmlEscape(left[i].name);
        out << "</p>\n";
    }
    if (flow.messages.empty()) return;
    out << "<ul class=\"messages\">";
    for (const std::string& message : flow.messages) out << "<li>" << htmlEscape(message) << "</li>";
    out << "</ul>\n";
}

// Any analysis not named here is labelled by its level, and a dual one also by its step, since the
// same level can come up in several steps.
std::string viewLabel(const FlowView& view) {
    if (view.analysis == "member") return "Member " + view.step;
    if (view.analysis == "group") return "Group";
    if (view.analysis == "criteria") return "Joined by criteria";
    std::string label = "Level " + std::to_string(view.level) + " " + view.levelName;
    if (view.analysis == "dual") label += " (step " + view.step + ")";
    return label;
}

void renderWeights(std::ostream& out, const RunResult& run) {
    const std::vector<FlowView> views = flowViews(run);
    if (views.empty()) return;
    out << "<section id=\"weights\"><h2>Weights</h2>\n";
    for (const FlowView& view : views) {
        // renderGroup has already drawn these flows under each member's heading; without this test
        // they would appear twice.
        if (view.analysis == "member") continue;  // in the members' section
        out << "<h3>" << htmlEscape(viewLabel(view)) << "</h3>\n";
        renderFlow(out, run, *view.flow, viewLabel(view));
    }
    out << "</section>\n";
}

// With --uncertainty: the last level's figures under the drawn noise of every level, each
// component's alternatives most likely first first.
void renderPropagated(std::ostream& out, const RunResult& run) {
    if (!propagatedOf(run)) return;
    const PropagatedUncertainty& p = *propagatedOf(run);
    // Pointers are sorted, not the weights themselves, because the run is read-only. They stay
    // valid as long as the run does, which outlasts this function.
    std::vector<const PropagatedWeight*> order;
    for (const PropagatedWeight& w : p.weights) order.push_back(&w);
    // Components stay together in ascending order, and within one the greatest chance of being
    // first leads. Equal chances keep the order in which the result lists them.
    std::stable_sort(order.begin(), order.end(), [](const PropagatedWeight* a, const PropagatedWeight* b) {
        return a->component != b->component ? a->component < b->component : a->pFirst > b->pFirst;
    });
    out << "<section id=\"propagated\"><h2>How sure the ranking is</h2>\n<p class=\"note\">"
        << htmlEscape(propagatedReading(p))
        << "</p>\n<div class=\"scroll\"><table><thead><tr><th class=\"num\">comp</th><th>name</th><th>position</th>"
           "<th class=\"num\">weight low</th><th class=\"num\">weight high</th><th class=\"num\">P(first)</th></tr>"
           "</thead><tbody>\n";
    for (const PropagatedWeight* w : order) {
        const NodeRow row = labelled(run, w->vertex);
        char first[16];
        // Always three decimals, so that the probabilities line up in their column: 0.5 is written
        // 0.500.
        std::snprintf(first, sizeof first, "%.3f", w->pFirst);
        out << "<tr><td class=\"num\">" << w->component << "</td><td class=\"name\">" << htmlEscape(row.name)
            << "</td><td>" << htmlEscape(row.position) << "</td><td class=\"num\">" << number(w->low)
            << "</td><td class=\"num\">" << number(w->high) << "</td><td class=\"num\">" << first << "</td></tr>\n";
    }
    out << "</tbody></table></div></section>\n";
}

// ---- the hierarchy's tree -----------------------------------------------------------------

// Every node's weight by position, where the run solved it.
std::map<std::string, double> nodeWeights(const RunResult& run) {
    // The sources are laid over one another, and a later one replaces an earlier one at the same
    // position: initial weights, then the dual model's, then the criteria's, then those of the
    // solved flows. Changing this order changes what the tree shows. A node found in none of them
    // stays out of the map, and renderNodes then marks it as not solved.
    std::map<std::string, double> weights;
    if (run.topDown.initialWeights) weights = *run.topDown.initialWeights;
    if (run.model == Model::dual && !run.dual.steps.empty() && !run.tree.empty()) {
        // The fixed point's weights (by name) are the first level's weights.
        const std::map<std::string, double>& fed = run.dual.steps.back().weights;
        // These weights are keyed by name and the map by position, so the first level's nodes
        // serve as the dictionary between the two.
        for (const TreeNode& node : run.tree.front().nodes) {
            auto found = fed.find(node.name);
            if (found != fed.end()) weights[node.position] = found->second;
        }
    }
    for (const auto& [position, weight] : run.criteria.criteriaWeights) weights[position] = weight;
    // When several views solve the same node, as the steps of an iteration may, the view listed
    // last decides.
    for (const FlowView& view : flowViews(run)) {
        for (const ComponentResult& c : view.flow->components) {
            for (const auto& [vertex, weight] : c.weights) weights[vertex] = weight;
        }
    }
    return weights;
}

// The nodes the tree draws on one level: all, or the htmlTreeNodes heaviest in place order.
std::vector<const TreeNode*> drawnNodes(const TreeLevel& level, const std::map<std::string, double>& weights) {
    std::vector<const TreeNode*> nodes;
    for (const TreeNode& node : level.nodes) nodes.push_back(&node);
    // A level that fits is returned as it is, without looking at the weights.
    if (nodes.size() <= htmlTreeNodes) return nodes;
    // A node without a finite weight counts as -1 and so falls behind every node with a weight of
    // zero or more.
    auto weightOf = [&](const TreeNode* node) {
        auto found = weights.find(node->position);
        return found == weights.end() || !std::isfinite(found->second) ? -1.0 : found->second;
    };
    std::stable_sort(nodes.begin(), nodes.end(), [&](auto a, auto b) { return weightOf(a) > weightOf(b); });
    nodes.resize(htmlTreeNodes);
    // The pointers all lead into one vector, so sorting them by address restores the order of its
    // elements.
    std::sort(nodes.begin(), nodes.end());  // back to place order (nodes are stored in it)
    return nodes;
}

// Where everything stands, worked out once so that edges and boxes agree. Only drawn nodes are in
// `at`: a missing position means that the node is hidden behind its level's "more" box. The node
// pointers lead into run.tree, so the layout must not outlive the run.
struct TreeLayout {
    std::vector<std::vector<const TreeNode*>> drawn;   // per level
    std::map<std::string, std::pair<double, double>> at;  // position -> centre of its box top
    std::vector<double> moreX;                          // per level: x of the "more" node, or -1
    double width = 0;
};

// In units of the drawing. A column is 12 wider than a box and a row 44 higher; passingX and
// renderEdges lead their lines through these gaps, so both differences must stay positive.
constexpr double treeColumn = 136, treeRow = 86, boxWidth = 124, boxHeight = 42;

TreeLayout layoutTree(const RunResult& run, const std::map<std::string, double>& weights) {
    TreeLayout layout;
    std::size_t widest = 1;
    for (const TreeLevel& level : run.tree) {
        layout.drawn.push_back(drawnNodes(level, weights));
        // A level with too many nodes needs one more column for its "more" box.
        widest = std::max(widest, layout.drawn.back().size() + (level.nodes.size() > htmlTreeNodes ? 1 : 0));
    }
    layout.width = static_cast<double>(widest) * treeColumn;
    for (std::size_t l = 0; l < run.tree.size(); ++l) {
        const bool more = run.tree[l].nodes.size() > layout.drawn[l].size();
        const std::size_t count = layout.drawn[l].size() + (more ? 1 : 0);
        // The centre of the level's first box, placed so that the whole level is centred. If the
        // widest level has 3 columns the width is 408, and a level of 2 starts at (408 - 272) / 2
        // + 68 = 136, with its second box at 272.
        const double left = (layout.width - static_cast<double>(count) * treeColumn) / 2 + treeColumn / 2;
        // The 22 units at the top leave room for the level's label. renderEdges and renderNodes
        // use the same formula, so a change here must be made there too.
        const double y = static_cast<double>(l) * treeRow + 22;
        for (std::size_t k = 0; k < layout.drawn[l].size(); ++k) {
            layout.at[layout.drawn[l][k]->position] = {left + static_cast<double>(k) * treeColumn, y};
        }
        // The "more" box takes the last column of its level. Its x is positive whenever it exists,
        // so -1 can stand for none.
        layout.moreX.push_back(more ? left + static_cast<double>(count - 1) * treeColumn : -1);
    }
    return layout;
}

// The x at which an edge from (x0, level `from`) to (x1, level `to`) passes the levels
// between: x1 or x0 where no box of those levels stands there, else the free side of a box
// nearest to x1.
double passingX(const TreeLayout& layout, std::size_t from, std::size_t to, double x0, double x1) {
    // Collects the left and right side of each box on the levels strictly between the two ends,
    // "more" boxes included.
    std::vector<std::pair<double, double>> boxes;  // left, right
    for (std::size_t l = from + 1; l < to; ++l) {
        for (const TreeNode* node : layout.drawn[l]) {
            const double x = layout.at.at(node->position).first;
            boxes.emplace_back(x - boxWidth / 2, x + boxWidth / 2);
        }
        if (layout.moreX[l] >= 0) boxes.emplace_back(layout.moreX[l] - boxWidth / 2, layout.moreX[l] + boxWidth / 2);
    }
    // Demands a margin of 2 on either side, so that a line does not graze a box. The middle of the
    // gap between two neighbouring boxes is 6 away from both and passes.
    auto free = [&](double x) {
        return std::none_of(boxes.begin(), boxes.end(), [x](const auto& b) { return x > b.first - 2 && x < b.second + 2; });
    };
    // x1 stands first because it costs no detour, then x0, then the middle of the gap on both
    // sides of each box.
    std::vector<double> candidates{x1, x0};
    const double gap = (treeColumn - boxWidth) / 2;
    for (const auto& [left, right] : boxes) candidates.insert(candidates.end(), {left - gap, right + gap});
    double best = x1;
    bool found = false;
    for (double x : candidates) {
        // Only a strictly nearer candidate replaces the one held, so the earlier wins a tie. With
        // both ends at 204 and a box from 142 to 266 between them, 136 and 272 are equally far
        // away and 136 is taken.
        if (!free(x) || (found && std::abs(x - x1) >= std::abs(best - x1))) continue;
        best = x;
        found = true;
    }
    return best;
}

void renderEdges(std::ostream& out, const RunResult& run, const TreeLayout& layout) {
    // Holds every node, drawn or not, so that a hidden child can still be traced to its level.
    std::map<std::string, std::size_t> levelOf;
    for (std::size_t l = 0; l < run.tree.size(); ++l) {
        for (const TreeNode& node : run.tree[l].nodes) levelOf[node.position] = l;
    }
    char line[240];
    // A bend at this height lies midway between two rows, clear of the boxes of both.
    const double half = (treeRow - boxHeight) / 2;  // from a box to the middle of the gap below it
    for (std::size_t l = 0; l < layout.drawn.size(); ++l) {
        for (const TreeNode* node : layout.drawn[l]) {
            const auto [x0, y0] = layout.at.at(node->position);
            // Several hidden children on one level share the same "more" box; as a set, their
            // common end is kept once and a single line is drawn.
            std::set<std::pair<double, double>> ends;  // the "more" node is reached once
            for (const std::string& child : node->children) {
                // A drawn child gives its own place, a hidden one that of the "more" box on its
                // level. A child that the tree does not contain gets no edge.
                auto found = layout.at.find(child);
                if (found != layout.at.end()) {
                    ends.insert(found->second);
                } else if (levelOf.count(child) && layout.moreX[levelOf[child]] >= 0) {
                    ends.insert({layout.moreX[levelOf[child]], static_cast<double>(levelOf[child]) * treeRow + 22});
                }
            }
            for (const auto& [x1, y1] : ends) {
                // The set holds only coordinates, so the level is worked back from y: 194 gives
                // (194 - 22) / 86 = 2. Rounding absorbs any error of floating point.
                const auto to = static_cast<std::size_t>(std::lround((y1 - 22) / treeRow));
                if (to > l + 1) {
                    // A child two or more levels down: around the boxes of the levels between.
                    const double x = passingX(layout, l, to, x0, x1);
                    // Four points: the bottom of the parent's box, a bend in the gap below it,
                    // straight down at x past the levels between, a bend in the gap above the
                    // child, and so to its top. The first and last are joined by slanting pieces.
                    std::snprintf(line, sizeof line,
                                  "<polyline class=\"edge\" fill=\"none\" points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f\"/>",
                                  x0, y0 + boxHeight, x, y0 + boxHeight + half, x, y1 - half, x1, y1);
                } else {
                    std::snprintf(line, sizeof line, "<line class=\"edge\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>",
                                  x0, y0 + boxHeight, x1, y1);
                }
                out << line;
            }
        }
    }
    out << "\n";
}

// x is the centre of the box and y its top. The texts go out as they are given, so the caller has
// to escape them. They are streamed outside the buffers, which hold only coordinates, so a long
// name cannot be cut.
void renderBox(std::ostream& out, double x, double y, const std::string& cls, const std::string& title,
               const std::string& text, const std::string& sub) {
    char geometry[200];
    std::snprintf(geometry, sizeof geometry, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\" rx=\"5\"/>",
                  x - boxWidth / 2, y, boxWidth, boxHeight);
    char place[120];
    std::snprintf(place, sizeof place, "<text x=\"%.1f\" y=\"%.1f\">", x, y + 17);
    char below[120];
    std::snprintf(below, sizeof below, "<text class=\"wt\" x=\"%.1f\" y=\"%.1f\">", x, y + 34);
    out << "<g class=\"" << cls << "\"><title>" << title << "</title>" << geometry << place << text << "</text>" << below
        << sub << "</text></g>\n";
}

void renderNodes(std::ostream& out, const RunResult& run, const TreeLayout& layout,
                 const std::map<std::string, double>& weights) {
    for (std::size_t l = 0; l < run.tree.size(); ++l) {
        const double y = static_cast<double>(l) * treeRow + 22;
        out << "<text class=\"lvl\" x=\"4\" y=\"" << y - 6 << "\">" << run.tree[l].level << " "
            << htmlEscape(run.tree[l].name) << "</text>\n";
        // renderBox gets the full name as its title and a short one as its text. The name is
        // shortened before it is escaped; the other way round the cut could fall inside an entity
        // such as &amp;.
        for (const TreeNode* node : layout.drawn[l]) {
            auto weight = weights.find(node->position);
            // Only a missing entry counts as unsolved. A weight that is present but not finite
            // keeps the solid box and shows the dash.
            const bool solved = weight != weights.end();
            const auto [x, top] = layout.at.at(node->position);
            renderBox(out, x, top, solved ? "node" : "node off", htmlEscape(node->name),
                      htmlEscape(shortened(node->name, 16)), solved ? number(weight->second) : "not solved");
        }
        if (layout.moreX[l] >= 0) {
            // Counts the nodes that were left out; the tooltip and the second line both show it,
            // under an ellipsis in place of a name.
            const std::string more = std::to_string(run.tree[l].nodes.size() - layout.drawn[l].size()) + " more";
            renderBox(out, layout.moreX[l], y, "more", more, "\xE2\x80\xA6", more);
        }
    }
}

void renderTree(std::ostream& out, const RunResult& run) {
    if (run.tree.empty()) return;
    const std::map<std::string, double> weights = nodeWeights(run);
    // The same weights go into the layout, where they choose the nodes to draw, and into
    // renderNodes, where they are printed.
    const TreeLayout layout = layoutTree(run, weights);
    const double height = static_cast<double>(run.tree.size()) * treeRow;
    // Shrunk to the page's width down to 4/5 of its own size, no further, so that its text stays
    // legible on a narrow screen: a tree wider than that scrolls sideways.
    out << "<section id=\"hierarchy\" class=\"tree\"><h2>Hierarchy</h2>\n<div class=\"scroll\"><svg viewBox=\"0 0 "
        << layout.width << " " << height << "\" style=\"max-width:" << layout.width << "px;min-width:"
        << std::round(layout.width * 0.8) << "px\" role=\"img\" aria-label=\"The hierarchy "
        << htmlEscape(run.name) << ": " << run.tree.size()
        << " levels, top to bottom, each node with its weight\"><title>The hierarchy " << htmlEscape(run.name)
        << ", levels top to bottom, each node with its weight</title>\n";
    // SVG paints in document order, so the edges come first and the boxes cover the ends of the
    // lines.
    renderEdges(out, run, layout);
    renderNodes(out, run, layout, weights);
    out << "</svg></div>\n";
    for (std::size_t l = 0; l < run.tree.size(); ++l) {
        // The same limit as in drawnNodes, so the note appears for exactly those levels that were
        // cut.
        if (run.tree[l].nodes.size() <= htmlTreeNodes) continue;
        out << "<p class=\"note\">Level " << run.tree[l].level << " has " << run.tree[l].nodes.size()
            << " nodes: the tree draws the " << htmlTreeNodes << " heaviest; the weights below list every one.</p>\n";
    }
    out << "</section>\n";
}

// ---- the analyses' own inputs -------------------------------------------------------------

// Weights by key (a position or a name), ranked, as rows with names.
std::vector<NodeRow> rankedRows(const RunResult& run, const std::map<std::string, double>& weights) {
    std::vector<NodeRow> rows;
    for (const auto& [key, weight] : weights) {
        NodeRow row = labelled(run, key);
        row.weight = weight;
        rows.push_back(std::move(row));
    }
    // renderBars takes its scale from the first row, so this order is needed and not just for
    // show. The map hands out its keys sorted, and the stable sort keeps that order among equal
    // weights.
    std::stable_sort(rows.begin(), rows.end(), [](const NodeRow& a, const NodeRow& b) { return a.weight > b.weight; });
    return rows;
}

void renderWeightFigure(std::ostream& out, const std::vector<NodeRow>& rows, const std::string& caption) {
    out << "<figure class=\"chart\" aria-label=\"" << htmlEscape(caption) << "\"><figcaption>" << htmlEscape(caption)
        << "</figcaption>\n";
    renderBars(out, rows, GlobalWeights::none);
    out << "</figure>\n";
}

void renderCriteria(std::ostream& out, const RunResult& run) {
    // Needs both the model and some weights, so a run of this model that holds no criteria weights
    // gets no empty section.
    if (run.model != Model::criteria || run.criteria.criteriaWeights.empty()) return;
    out << "<section id=\"criteria\"><h2>Criteria</h2>\n";
    renderWeightFigure(out, rankedRows(run, run.criteria.criteriaWeights), "Criteria weights, ranked");
    out << "</section>\n";
}

void renderDual(std::ostream& out, const RunResult& run) {
    if (run.model != Model::dual || run.dual.steps.empty()) return;
    out << "<section id=\"dual\"><h2>Fixed point</h2>\n<p>" << run.dual.steps.size() << " solutions; "
        << (run.dual.converged ? "the last reproduces its weights." : "the weights did not settle.") << "</p>\n";
    out << "<div class=\"scroll\"><table><thead><tr><th class=\"num\">step</th><th class=\"num\">distance</th></tr></thead><tbody>";
    // Steps are counted from 1 for the reader, while the vector starts at 0.
    for (std::size_t k = 0; k < run.dual.steps.size(); ++k) {
        out << "<tr><td class=\"num\">" << k + 1 << "</td><td class=\"num\">" << number(run.dual.steps[k].distance)
            << "</td></tr>";
    }
    out << "</tbody></table></div>\n</section>\n";
}

void renderMemberWeights(std::ostream& out, const RunResult& run) {
    const GroupResult& g = run.group;
    // Without any updates the weights as read are shown, under a caption that says so; otherwise
    // the last set of the iteration is charted.
    const bool iterated = !g.memberWeights.empty();
    const std::map<std::string, double>& last = iterated ? g.memberWeights.back() : g.initialWeights;
    renderWeightFigure(out, rankedRows(run, last), iterated ? "Member weights, ranked" : "Member weights as read");
    // A single set is already in the chart above, so the table of updates starts with two.
    if (g.memberWeights.size() < 2) return;
    out << "<div class=\"scroll\"><table><thead><tr><th class=\"num\">update</th>";
    for (const auto& entry : last) out << "<th class=\"num\">" << htmlEscape(entry.first) << "</th>";
    out << "</tr></thead><tbody>";
    // Row 0 is the first set held, so the table's last row repeats the weights of the chart.
    for (std::size_t k = 0; k < g.memberWeights.size(); ++k) {
        out << "<tr><td class=\"num\">" << k << "</td>";
        // The columns come from the last set, and both loops walk it in the same order, which
        // keeps cells under their headings. A member missing from an earlier set leaves its cell
        // empty.
        for (const auto& entry : last) {
            auto found = g.memberWeights[k].find(entry.first);
            out << "<td class=\"num\">" << (found == g.memberWeights[k].end() ? "" : number(found->second)) << "</td>";
        }
        out << "</tr>";
    }
    out << "</tbody></table></div>\n";
}

void renderGroup(std::ostream& out, const RunResult& run) {
    // The group may be the chosen model and still not be loaded; nothing is written then.
    if (run.model != Model::group || !run.group.loaded) return;
    const GroupResult& g = run.group;
    out << "<section id=\"members\"><h2>Members</h2>\n<p>Method " << htmlEscape(g.method.empty() ? "onestep" : g.method)
        << (g.gtype.empty() ? "" : ", group type " + htmlEscape(g.gtype)) << "; group aggregation "
        << htmlEscape(g.groupMethod) << ".</p>\n";
    renderMemberWeights(out, run);
    // The members' flows are drawn only here, as renderWeights passes over them.
    for (const auto& [member, flow] : g.members) {
        out << "<h3>Member " << htmlEscape(member) << "</h3>\n";
        renderFlow(out, run, flow, "Member " + member);
    }
    out << "</section>\n";
}

// ---- the frame ----------------------------------------------------------------------------

std::string modelName(const RunResult& run) {
    // Each named model returns its own text, and none leaves the switch to fall back on the
    // hierarchy's type. The text may contain a node's position, so the caller escapes it.
    switch (run.model) {
        case Model::topDown: return "top-down";
        case Model::restriction: return "restriction below " + run.topDown.root;
        case Model::criteria: return "aggregation by criteria";
        case Model::dual: return "dual hierarchy";
        case Model::group: return "group of decision makers";
        case Model::none: break;
    }
    return run.htype;
}

void renderSummary(std::ostream& out, const RunResult& run) {
    out << "<header><h1>" << htmlEscape(run.name.empty() ? "korvan report" : run.name) << "</h1>\n<dl class=\"facts\">"
        << "<dt>Model</dt><dd>" << htmlEscape(modelName(run)) << "</dd><dt>Input</dt><dd>" << htmlEscape(run.file)
        << "</dd>";
    // A base that is not positive counts as not given and gets no line.
    if (run.base > 0) out << "<dt>Base</dt><dd>" << number(run.base) << "</dd>";
    out << "<dt>Aggregation</dt><dd>" << htmlEscape(run.aggregation) << "</dd></dl>\n";
    // Works on a copy, so that the group's messages can follow those from loading in one list
    // without touching the run.
    std::vector<std::string> messages = run.loadMessages;
    messages.insert(messages.end(), run.group.messages.begin(), run.group.messages.end());
    if (!messages.empty()) {
        out << "<ul class=\"messages\">";
        for (const std::string& message : messages) out << "<li>" << htmlEscape(message) << "</li>";
        out << "</ul>";
    }
    // The sections below write what data they find, so a run that stopped early still yields a
    // page; this note tells the reader that it may lack something.
    if (!run.finished) out << "<p class=\"note\">The run stopped early: this report shows what was reached.</p>";
    out << "</header>\n";
}

}  // namespace

// Opens renderFlow, which is local to this file, to other sections, so that their figures look
// like those under the weights.
void renderFlowFigures(std::ostream& out, const RunResult& run, const FlowResult& flow, const std::string& label) {
    renderFlow(out, run, flow, label);
}

std::string htmlNumber(double value) { return number(value); }

// Works byte by byte: the five characters replaced are ASCII, and no byte of a longer UTF-8
// character has such a value. Both kinds of quote are covered, so the result fits in attributes as
// well as in text. Apply it exactly once, since a second pass turns &amp; into &amp;amp;.
std::string htmlEscape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

void renderHtml(std::ostream& out, const RunResult& run) {
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"color-scheme\" content=\"light dark\">\n<title>"
        << htmlEscape((run.name.empty() ? std::string("korvan") : run.name) + " \xE2\x80\x94 korvan report")
        << "</title>\n<style>" << styleSheet << "</style></head>\n<body>\n";
    // The calls below set the order of the page: first the result as a whole, then the analysis'
    // own inputs, the weights, and last the sections that comment on them.
    renderSummary(out, run);
    renderTree(out, run);
    renderCriteria(out, run);
    renderDual(out, run);
    renderGroup(out, run);
    renderWeights(out, run);
    renderTableRatings(out, run.table);
    renderPropagated(out, run);
    renderExplainHtml(out, run);
    renderSensitivityHtml(out, run);
    renderHtmlDiagnostics(out, run);
    out << "<footer class=\"note\"><p>korvan";
    // Entry 0 is skipped because the program's name is already written as fixed text; the
    // arguments follow, separated by spaces.
    for (std::size_t i = 1; i < run.call.size(); ++i) out << " " << htmlEscape(run.call[i]);
    out << "</p></footer>\n</body></html>\n";
}
