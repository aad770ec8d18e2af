/*
 * Writes the HTML section on how well the judgements fit together. diagnosticViews supplies the
 * flows; each diagnosed component becomes a figure with its worst judgements, a count of reversals
 * and its strongest cycle, and a group's agreement table closes the section. Diagnostics are
 * optional per component, so they are tested first per flow, to decide on a heading, and then per
 * component, before renderComponent reads them.
 */
#include "report/HtmlDiagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "report/DiagnosticsReport.h"
#include "report/HtmlReport.h"

namespace {

// Values closer to zero than 1e-12 are written as a plain 0, so that rounding noise such as -3e-14
// does not show up as a figure.
std::string number(double value) {
    if (!std::isfinite(value)) return "\xE2\x80\x93";  // an en dash: no value
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", std::abs(value) < 1e-12 ? 0.0 : value);
    return buffer;
}

std::string degrees(double value) { return number(value) + "\xC2\xB0"; }

// A level of 0 leaves the level out. A "member" view with step "ann" on level 2 named "Price"
// reads "Member ann, Level 2 Price", and without a level just "Member ann". The result is raw text
// that callers must escape.
std::string label(const FlowView& view) {
    if (view.analysis == "criteria") return "Joined by criteria";
    if (view.analysis == "group") return "Group";
    std::string text = view.level > 0 ? "Level " + std::to_string(view.level) + " " + view.levelName : "";
    if (view.analysis == "dual") text += " (step " + view.step + ")";
    std::string owner;
    if (view.analysis == "member") owner = "Member " + view.step;
    if (view.analysis == "criterion") owner = "Criterion " + view.step;
    if (owner.empty() || text.empty()) return owner + text;
    return owner + ", " + text;
}

bool diagnosed(const FlowView& view) {
    const auto& cs = view.flow->components;
    return std::any_of(cs.begin(), cs.end(), [](const ComponentResult& c) { return c.diagnostics.has_value(); });
}

// A worst arc: its residual, each judgement's revision as the file writes it (the others
// alone imply; a revision outside the file's scale says so), and the index once revised. An
// arc whose judgements are not traced shows the merged arc's implied value.
void renderWorstRow(std::ostream& out, const ComponentDiagnostics& d, const WorstJudgement& w, int rank) {
    const ArcDiagnostic& arc = d.arcs[w.arc];
    out << "<tr><td class=\"num\">" << rank << "</td><td class=\"name\">"
        << htmlEscape(vertexText(d, arc.head) + " over " + vertexText(d, arc.tail))
        << "</td><td class=\"num\">" << number(arc.residual) << "</td>";
    // Without an implied value there is nothing to revise, so one note spans the last two of the
    // five columns. The return also guards the code below, which reads implied and revisedIndex
    // without a test and so needs both set together.
    if (!w.implied) {
        out << "<td colspan=\"2\" class=\"note\">a bridge: nothing else bears on it</td></tr>\n";
        return;
    }
    out << "<td class=\"note\">";
    if (w.writtenImplied.empty()) out << htmlEscape("the merged arc: the others imply " + number(*w.implied));
    // An arc's judgements stand next to each other in d.sources from firstSource on, in the same
    // order as writtenImplied: with firstSource 4, entry 1 belongs to source 5.
    for (std::size_t i = 0; i < w.writtenImplied.size(); ++i) {
        out << (i > 0 ? "<br>" : "") << htmlEscape(judgementText(d, d.sources[arc.firstSource + i]) + " " + revisionText(d, w, i));
    }
    out << "</td><td class=\"num\">" << degrees(*w.revisedIndex) << "</td></tr>\n";
}

void renderCycle(std::ostream& out, const ComponentDiagnostics& d) {
    auto strongest = std::max_element(d.cycles.begin(), d.cycles.end(),
                                      [](const CycleDiagnostic& a, const CycleDiagnostic& b) { return a.gain < b.gain; });
    // With no cycles max_element returns the end, so that test must come before the gain is read.
    // The negated comparison drops gains of rounding size and also a NaN.
    if (strongest == d.cycles.end() || !(strongest->gain > 1e-9)) return;
    out << "<p class=\"note\">Strongest cycle: " << htmlEscape(cycleText(d, *strongest)) << " (gain "
        << number(strongest->gain) << ")</p>\n";
}

void renderComponent(std::ostream& out, const std::string& caption, const ComponentResult& c) {
    // The caller must have checked that diagnostics are present.
    const ComponentDiagnostics& d = *c.diagnostics;
    out << "<figure class=\"diagnostics\" aria-label=\"Worst judgements: " << htmlEscape(caption) << "\"><figcaption>"
        << htmlEscape(caption) << " (inc " << degrees(d.index) << ")</figcaption>\n";
    // A failed diagnosis still shows its index and the reason, and has to close the figure itself
    // before it returns.
    if (!d.error.empty()) {
        out << "<p class=\"note\">Not diagnosed: " << htmlEscape(d.error) << "</p></figure>\n";
        return;
    }
    out << "<div class=\"scroll\"><table class=\"worst\"><thead><tr><th class=\"num\">#</th><th>judgement (a over b)</th>"
           "<th class=\"num\">residual</th><th>revise, as written</th>"
           "<th class=\"num\">inc if revised</th></tr></thead><tbody>\n";
    int rank = 0;
    // The rank is the place in d.worst, which therefore has to arrive with the worst first.
    for (const WorstJudgement& w : d.worst) renderWorstRow(out, d, w, ++rank);
    out << "</tbody></table></div>\n<p class=\"note\">Reversals (the result ranks the other way): " << d.reversals.size()
        << "</p>\n";
    renderCycle(out, d);
    out << "</figure>\n";
}

void renderAgreement(std::ostream& out, const std::vector<MemberAgreement>& agreement) {
    if (agreement.empty()) return;
    out << "<h3>Agreement with the group</h3>\n<div class=\"scroll\"><table class=\"agreement\"><thead><tr><th>member</th>"
           "<th class=\"num\">angle</th><th class=\"num\">own inc</th></tr></thead><tbody>\n";
    for (const MemberAgreement& a : agreement) {
        out << "<tr><td class=\"name\">" << htmlEscape(a.member) << "</td><td class=\"num\">" << degrees(a.angle)
            << "</td><td class=\"num\">" << degrees(a.index) << "</td></tr>\n";
    }
    out << "</tbody></table></div>\n";
}

}  // namespace

void renderHtmlDiagnostics(std::ostream& out, const RunResult& run) {
    const std::vector<FlowView> views = diagnosticViews(run);
    // Agreement alone is enough to open the section, even when no flow was diagnosed.
    if (std::none_of(views.begin(), views.end(), diagnosed) && run.group.agreement.empty()) return;
    out << "<section id=\"diagnostics\"><h2>Diagnostics</h2>\n";
    for (const FlowView& view : views) {
        if (!diagnosed(view)) continue;
        out << "<h3>" << htmlEscape(label(view)) << "</h3>\n";
        for (const ComponentResult& c : view.flow->components) {
            // One diagnosed component lets the whole flow through the test above, so its other
            // components may still have no diagnostics.
            if (c.diagnostics) renderComponent(out, label(view) + ", component " + std::to_string(c.number), c);
        }
    }
    renderAgreement(out, run.group.agreement);
    out << "</section>\n";
}
