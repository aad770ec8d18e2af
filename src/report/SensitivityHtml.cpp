/*
 * Writes the sensitivity section as HTML straight to the stream in reading order, keeping nothing
 * between calls. renderSensitivityHtml returns at once when the run did not ask for sensitivity;
 * otherwise it writes the notes and hands the swept parents one by one to renderParent, which
 * writes the bars, the swap table and the critical changes. Names from the run pass through
 * htmlEscape where they are written, because the helpers shared with the other formats return
 * plain text. Figures meant for reading are rounded by number, while the data attributes carry
 * exactNumber.
 */
#include <cmath>
#include <cstdio>
#include <ostream>

#include "report/HtmlReport.h"
#include "report/Rows.h"
#include "report/SensitivityReport.h"

// The HTML report's sensitivity section. Every child's sweep is one bar on [0, 1] (an SVG of
// 1000 units stretched to the row's width): the band in which its top alternative stays, inside
// it the band in which the whole ranking stays, a line at every threshold and a heavier line at
// the current weight. Each line carries its weight in data-at, which the browser tests read.

namespace {

// Four significant digits keep the labels short: 0.333333 becomes 0.3333. NaN and both infinities
// give the dash.
std::string number(double value) {
    if (!std::isfinite(value)) return "\xE2\x80\x93";  // an en dash: no value
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}

// A weight on [0, 1] as an x of the bar's 1000 units.
std::string unitX(double weight) {
    // The weight is clamped before scaling, so a line or band cannot leave the drawing: 0.25 gives
    // "250.000" and 1.2 gives "1000.000". A NaN gives "0.000", because std::max keeps its first
    // argument when the comparison is false.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", 1000 * std::min(1.0, std::max(0.0, weight)));
    return buffer;
}

std::string intervalText(const StableInterval& i) { return "[" + number(i.lower) + ", " + number(i.upper) + "]"; }

// The bounds are clamped to [0, 1] and the upper one is held at or above the lower, so an interval
// reaching past an end is cut there. [0.2, 0.65] gives x 200.000 and width 450.000. If the lower
// bound lies above 1 the difference is negative, and unitX turns it into width 0.
void renderBand(std::ostream& out, const char* kind, const StableInterval& i, int y, int height) {
    const double lower = std::max(0.0, i.lower);
    const double upper = std::min(1.0, std::max(lower, i.upper));
    out << "<rect class=\"" << kind << "\" x=\"" << unitX(lower) << "\" y=\"" << y << "\" width=\""
        << unitX(upper - lower) << "\" height=\"" << height << "\"/>";
}

// A vertical line over the full height of the 20-unit drawing. The position is rounded to three
// decimals of a unit, so data-at holds the unrounded weight for whoever needs the value itself.
void renderMark(std::ostream& out, const char* kind, double weight) {
    const std::string x = unitX(weight);
    out << "<line class=\"" << kind << "\" data-at=\"" << exactNumber(weight) << "\" x1=\"" << x << "\" x2=\"" << x
        << "\" y1=\"0\" y2=\"20\"/>";
}

// The label puts the whole bar into words, for example "Price: weight 0.3; the ranking stays in
// [0.2, 0.45], the top alternative in [0, 0.6]; swaps at 0.2, 0.45 (exact)". It is built as plain
// text and escaped once as a whole, then used both as aria-label and as the SVG title.
void renderSweep(std::ostream& out, const ChildSensitivity& c) {
    std::string thresholds;
    for (const RankSwap& s : c.swaps) thresholds += (thresholds.empty() ? "" : ", ") + number(s.weight);
    const std::string label = c.name + ": weight " + number(c.weight) + "; the ranking stays in " +
                              intervalText(c.ranking) + ", the top alternative in " + intervalText(c.top) +
                              (thresholds.empty() ? "; no swap" : "; swaps at " + thresholds) + " (" +
                              sensitivityMethodName(c.method) + ")";
    out << "<div class=\"sens-row\" data-weight=\"" << exactNumber(c.weight) << "\"><span class=\"bar-name\">"
        << htmlEscape(c.name) << "</span><svg class=\"sweep\" viewBox=\"0 0 1000 20\" preserveAspectRatio=\"none\" "
        << "role=\"img\" aria-label=\"" << htmlEscape(label) << "\"><title>" << htmlEscape(label) << "</title>"
        << "<rect class=\"track\" width=\"1000\" height=\"20\"/>";
    // SVG paints later elements over earlier ones, so this order matters: the ranking band (y 6 to
    // 14) must follow the taller top band (y 2 to 18) or it would be hidden, and the current
    // weight comes last so that a threshold at the same place does not cover it.
    renderBand(out, "top", c.top, 2, 16);
    renderBand(out, "ranking", c.ranking, 6, 8);
    for (const RankSwap& s : c.swaps) renderMark(out, "threshold", s.weight);
    renderMark(out, "current", c.weight);
    out << "</svg><span class=\"value\">" << number(c.weight) << "</span></div>\n";
}

// One row per listed swap, child by child in the order of the sweep bars. A parent without swaps
// would get a bare header, so renderParent calls this only after finding one.
void renderSwaps(std::ostream& out, const SensitivityResult& r, const ParentSensitivity& p) {
    out << "<div class=\"scroll\"><table class=\"swaps\"><thead><tr><th>child</th><th class=\"num\">at</th><th>rising</th>"
           "<th>passes</th></tr></thead><tbody>\n";
    for (const ChildSensitivity& c : p.children) {
        for (const RankSwap& s : c.swaps) {
            out << "<tr><td>" << htmlEscape(c.name) << "</td><td class=\"num\">" << number(s.weight) << "</td><td>"
                << htmlEscape(sensitivityAlternative(r, s.rising)) << "</td><td>"
                << htmlEscape(sensitivityAlternative(r, s.falling)) << "</td></tr>\n";
        }
    }
    out << "</tbody></table></div>\n";
}

// The text in what is written without escaping, so it has to be a literal free of markup. An empty
// optional means that no single weight change has the effect, and the item says so instead of
// being dropped, which keeps the list at four entries.
void renderChange(std::ostream& out, const char* what, const std::optional<CriticalChange>& c) {
    out << "<li>" << what << ": ";
    if (c) {
        out << htmlEscape(c->name) << " from " << number(c->from) << " to " << number(c->to) << " (by "
            << number(c->absolute) << ", relative " << number(c->relative) << ", " << sensitivityMethodName(c->method)
            << ")";
    } else {
        out << "no change of one weight does it";
    }
    out << "</li>";
}

void renderCritical(std::ostream& out, const std::string& title, const CriticalChanges& c) {
    out << "<p class=\"critical-title\">" << htmlEscape(title) << "</p><ul class=\"critical\">";
    renderChange(out, "Top alternative, smallest change", c.topAbsolute);
    renderChange(out, "Top alternative, smallest relative change", c.topRelative);
    renderChange(out, "Any rank, smallest change", c.rankAbsolute);
    renderChange(out, "Any rank, smallest relative change", c.rankRelative);
    out << "</ul>\n";
}

void renderParent(std::ostream& out, const SensitivityResult& r, const ParentSensitivity& p) {
    const std::string caption = "Parent " + sensitivityParent(p);
    out << "<figure class=\"sens\" aria-label=\"Weight sweeps of the children of " << htmlEscape(sensitivityParent(p))
        << "\"><figcaption>" << htmlEscape(caption) << "</figcaption>\n<div class=\"sweeps\">\n";
    for (const ChildSensitivity& c : p.children) renderSweep(out, c);
    out << "</div>\n";
    // The children are scanned before anything of the table is written, since its header goes out
    // ahead of the first row.
    bool swaps = false;
    for (const ChildSensitivity& c : p.children) swaps = swaps || !c.swaps.empty();
    if (swaps) renderSwaps(out, r, p);
    renderCritical(out, "Most critical", p.critical);
    out << "</figure>\n";
}

}  // namespace

void renderSensitivityHtml(std::ostream& out, const RunResult& run) {
    const SensitivityResult& r = run.sensitivity;
    if (!r.requested) return;
    out << "<section id=\"sensitivity\"><h2>Sensitivity</h2>\n<p class=\"note\">Each child's weight swept over "
           "[0, 1], its siblings rescaled in proportion. Each bar spans the weights 0 to 1: the light band is where "
           "the top alternative stays, the dark band where the whole ranking stays, the thin lines are the weights "
           "where two alternatives swap places and the heavy line is the current weight.</p>\n";
    if (noSweepableParent(r)) out << "<p>No parent has two or more children above the last level.</p>\n";
    // These lines hold fixed words and counts and go out unescaped; a name added to them would
    // need htmlEscape here.
    for (const std::string& line : sensitivityNotSwept(r)) out << "<p class=\"note\">" << line << "</p>\n";
    for (const ParentSensitivity& p : r.parents) renderParent(out, r, p);
    // With a single parent the overall list would repeat that parent's own, so it appears from two
    // parents on.
    if (r.parents.size() > 1) renderCritical(out, "Most critical over every parent", r.critical);
    out << "</section>\n";
}
