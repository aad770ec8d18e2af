/*
 * Shows the diagnosis of a run's flows in two ways: an indented block to read, cut short when
 * long, and CSV rows that hold everything at full precision. In a component's diagnostics, the
 * worst judgements and reversals point into `arcs` by index, and an arc points to a stretch of
 * `sources`, the judgements as written. The text builders that both ways share return names as
 * they are; the block then passes them through visible() and the CSV through csvField().
 * diagnosticViews() gives the table format and the CSV the same flows in the same order.
 */
#include "report/DiagnosticsReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "report/CsvReport.h"
#include "text/Visible.h"

namespace {

const char* const kDegree = "\xC2\xB0";

// Six significant digits, for reading only: 0.123456789 shows as 0.123457. The CSV rows use
// exactNumber() instead.
std::string num(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// The text and table list every arc and reversal of a component up to this many; beyond, the
// first ones and a count (the CSV and JSON hold them all).
constexpr std::size_t kListedLimit = 200;

// An angle in degrees; rounding residue below 1e-9 degrees shows as 0.
std::string angle(double degrees) { return num(std::abs(degrees) < 1e-9 ? 0.0 : degrees) + kDegree; }

// The text and table formats show the names in the judgements as visible() does; the CSV
// rows hold them as they are.

// "a over b" for an arc: the head is preferred to the tail by its value.
std::string pairText(const ComponentDiagnostics& d, int head, int tail) {
    return visible(vertexText(d, head) + " over " + vertexText(d, tail));
}

std::string shownVertex(const ComponentDiagnostics& d, int vertex) { return visible(vertexText(d, vertex)); }

void renderArcs(std::ostream& out, const ComponentDiagnostics& d, const std::string& indent) {
    out << indent << "  Arcs (a over b: value, fitted, residual; the judgements as written):\n";
    for (std::size_t e = 0; e < d.arcs.size(); ++e) {
        // Reached only when there are more arcs than the limit: with 250 arcs, 200 are listed and
        // the line says "50 more"; with exactly 200 the loop ends first.
        if (e == kListedLimit) {
            out << indent << "    ... and " << d.arcs.size() - e << " more (all in --format csv or json)\n";
            break;
        }
        const ArcDiagnostic& arc = d.arcs[e];
        out << indent << "    " << pairText(d, arc.head, arc.tail) << ": " << num(arc.value) << ", " << num(arc.fitted)
            << ", " << num(arc.residual);
        // An arc without known judgements gets no brackets, as arcJudgements() would give an empty
        // text.
        if (arc.sourceCount > 0) out << "   [" << visible(arcJudgements(d, arc)) << "]";
        out << "\n";
    }
}

// A worst arc: its residual, and the revision of each judgement behind it as the file writes
// it (any one of them revised alone gives the revised index). An arc whose judgements are not
// known shows the value the others imply on it, said to be the merged arc's.
void renderWorst(std::ostream& out, const ComponentDiagnostics& d, const std::string& indent) {
    out << indent << "  Worst judgements:" << (d.worst.empty() ? " none\n" : "\n");
    // Counts from 1 in the order of `worst`, as the CSV's rank column does, so a rank means the
    // same judgement in both.
    int rank = 0;
    for (const WorstJudgement& w : d.worst) {
        const ArcDiagnostic& arc = d.arcs[w.arc];
        out << indent << "    " << ++rank << ". " << pairText(d, arc.head, arc.tail) << ": residual " << num(arc.residual);
        // No implied value marks a bridge. This test must come first, since the branches below
        // dereference `implied`. They read `revisedIndex` unchecked too, so it has to be set
        // whenever `implied` is.
        if (!w.implied) {
            out << "; a bridge: no other judgement bears on it\n";
            continue;
        }
        if (w.writtenImplied.empty()) {
            out << ", the others imply " << num(*w.implied) << " on the merged arc (value " << num(arc.value)
                << "), inc if revised to it " << angle(*w.revisedIndex) << "\n";
            continue;
        }
        out << ", inc if revised " << angle(*w.revisedIndex) << "\n";
        // writtenImplied runs parallel to the arc's sources: entry i belongs to
        // sources[firstSource + i]. The two must have the same order, or a revision would be
        // printed beside another judgement.
        for (std::size_t i = 0; i < w.writtenImplied.size(); ++i) {
            out << indent << "       " << visible(judgementText(d, d.sources[arc.firstSource + i])) << " "
                << revisionText(d, w, i) << "\n";
        }
    }
}

// What the file says on a reversed arc: its one judgement as written, its judgements merged,
// or, where they are not known, the merged arc's value.
std::string saidText(const ComponentDiagnostics& d, const ArcDiagnostic& arc, const std::string& pair) {
    // `pair` is printed as it comes, so the caller passes names that have already been through
    // visible(); the judgements are passed through it here.
    if (arc.sourceCount == 1) return "you said " + pair + " [" + visible(arcJudgements(d, arc)) + "]";
    if (arc.sourceCount > 1) {
        return "your " + std::to_string(arc.sourceCount) + " judgements, merged, say " + pair + " [" +
               visible(arcJudgements(d, arc)) + "]";
    }
    return "the merged arc says " + pair + " (by " + num(std::abs(arc.value)) + ")";
}

// The result's gap between two vertices on the file's scale: a difference of potentials, or
// the ratio of their weights.
std::string gapText(const ComponentDiagnostics& d, double fitted) {
    // The sign is dropped because the sentence around it already says which vertex ranks above the
    // other.
    if (d.written.scale == Scale::ratio) return "a ratio of " + judgementOnScale(std::abs(fitted), Scale::ratio, d.written.base);
    return "by " + num(std::abs(fitted));
}

void renderReversals(std::ostream& out, const ComponentDiagnostics& d, const std::string& indent) {
    out << indent << "  Reversals:" << (d.reversals.empty() ? " none\n" : "\n");
    for (std::size_t k = 0; k < d.reversals.size(); ++k) {
        if (k == kListedLimit) {
            out << indent << "    ... and " << d.reversals.size() - k << " more (all in --format csv or json)\n";
            break;
        }
        // `reversals` holds indices into `arcs`, not arcs of its own.
        const ArcDiagnostic& arc = d.arcs[d.reversals[k]];
        // The sign of the arc's value tells which side the file prefers. For head A, tail B, value
        // -2 and fitted 0.5, the file says B over A and the result ranks A above B, so `said` is B
        // and `other` is A.
        const bool headOver = arc.value > 0;
        const std::string said = shownVertex(d, headOver ? arc.head : arc.tail);
        const std::string other = shownVertex(d, headOver ? arc.tail : arc.head);
        out << indent << "    " << saidText(d, arc, said + " over " + other) << "; the result ranks " << other << " above "
            << said << " (" << gapText(d, arc.fitted) << ")\n";
    }
}

void renderCycles(std::ostream& out, const ComponentDiagnostics& d, const std::string& indent) {
    // A cycle of gain 0 (up to rounding) is transitive: only the others are intransitive.
    std::vector<const CycleDiagnostic*> shown;
    for (const CycleDiagnostic& c : d.cycles) {
        // The CSV lists cycles without this test, so "none" here can go with cycle rows there.
        if (c.gain > 1e-9) shown.push_back(&c);
    }
    out << indent << "  Cycles:" << (shown.empty() ? " none\n" : "\n");
    for (const CycleDiagnostic* c : shown) {
        out << indent << "    " << visible(cycleText(d, *c)) << ": gain " << num(c->gain) << "\n";
    }
}

// The rows of the CSV table share their first columns.
std::string csvHead(const FlowView& view, int component, const std::string& kind, const std::string& rank) {
    // Fills the first seven columns and ends with a comma, ready for column a. `kind` and `rank`
    // are not quoted: callers pass plain words and numbers.
    return csvField(view.analysis) + "," + csvField(view.step) + "," +
           (view.level > 0 ? std::to_string(view.level) : "") + "," + csvField(view.levelName) + "," +
           (component > 0 ? std::to_string(component) : "") + "," + kind + "," + rank + ",";
}

std::string exactOr(const std::optional<double>& value) { return value ? exactNumber(*value) : ""; }

// Needs c.diagnostics to be set, which renderDiagnosticsCsv() checks. Each row fills eight columns
// after csvHead(): a, b, value, fitted, residual, implied, inc, judgements. The index row comes
// first and is written for any diagnosed component, even one with no arcs.
void csvComponent(std::ostream& out, const FlowView& view, const ComponentResult& c) {
    const ComponentDiagnostics& d = *c.diagnostics;
    // Arcs, worst judgements and reversals share this row shape, so one arc can appear under
    // several kinds; a reader who sums or counts arcs must filter on the kind column.
    auto arcRow = [&](const std::string& kind, const std::string& rank, const ArcDiagnostic& arc,
                      const std::string& implied, const std::string& inc) {
        out << csvHead(view, c.number, kind, rank) << csvField(vertexText(d, arc.head)) << ","
            << csvField(vertexText(d, arc.tail)) << "," << exactNumber(arc.value) << "," << exactNumber(arc.fitted)
            << "," << exactNumber(arc.residual) << "," << implied << "," << inc << ","
            << csvField(arcJudgements(d, arc)) << "\r\n";
    };
    // Six empty fields, a to implied, put the index in the inc column; the last comma leaves
    // judgements empty.
    out << csvHead(view, c.number, "index", "") << ",,,,,," << exactNumber(d.index) << ",\r\n";
    for (const ArcDiagnostic& arc : d.arcs) arcRow("arc", "", arc, "", "");
    for (std::size_t k = 0; k < d.worst.size(); ++k) {
        const WorstJudgement& w = d.worst[k];
        // A bridge has no implied value, which exactOr() turns into an empty field.
        arcRow("worst", std::to_string(k + 1), d.arcs[w.arc], exactOr(w.implied), exactOr(w.revisedIndex));
    }
    for (std::size_t e : d.reversals) arcRow("reversal", "", d.arcs[e], "", "");
    for (std::size_t k = 0; k < d.cycles.size(); ++k) {
        // The whole cycle goes in column a, b stays empty and the gain takes the value column;
        // five commas close the row.
        out << csvHead(view, c.number, "cycle", std::to_string(k + 1)) << csvField(cycleText(d, d.cycles[k])) << ",,"
            << exactNumber(d.cycles[k].gain) << ",,,,,\r\n";
    }
}

}  // namespace

std::vector<FlowView> diagnosticViews(const RunResult& run) {
    std::vector<FlowView> views = flowViews(run);
    for (const auto& [criterion, levels] : run.criteria.criterionLevels) {
        for (const LevelResult& level : levels) {
            // The view keeps a pointer into `run`, so the run must outlive the returned views.
            // Levels without a flow are passed over.
            if (level.flow) views.push_back({"criterion", criterion, level.level, level.name, &*level.flow});
        }
    }
    return views;
}

std::string vertexText(const ComponentDiagnostics& d, int vertex) {
    const auto v = static_cast<std::size_t>(vertex);
    const std::string& name = d.vertices[v];
    // `labels` is either empty or runs parallel to `vertices`. A vertex "2.1" labelled "Price"
    // gives "Price (2.1)"; an empty label, or one equal to the name, gives the name alone and
    // avoids "Price (Price)".
    if (d.labels.empty() || d.labels[v].empty() || d.labels[v] == name) return name;
    return d.labels[v] + " (" + name + ")";
}

std::string judgementText(const ComponentDiagnostics& d, const JudgementSource& source) {
    const std::string pair = "(" + d.vertices[static_cast<std::size_t>(source.head)] + "," +
                             d.vertices[static_cast<std::size_t>(source.tail)] +
                             "):" + judgementOnScale(source.written, d.written.scale, d.written.base);
    const std::string parent = parentOf(d, source);
    const std::string judged = parent.empty() ? pair : parent + ": " + pair;
    return source.line > 0 ? "line " + std::to_string(source.line) + ": " + judged : judged;
}

// Reads sourceCount entries of `sources` from firstSource on; an arc with none gives an empty
// text.
std::string arcJudgements(const ComponentDiagnostics& d, const ArcDiagnostic& arc) {
    std::string text;
    for (std::size_t i = 0; i < arc.sourceCount; ++i) {
        if (i > 0) text += "; ";
        text += judgementText(d, d.sources[arc.firstSource + i]);
    }
    return text;
}

// `i` must be below w.writtenImplied.size(); it is not checked here.
std::string revisionText(const ComponentDiagnostics& d, const WorstJudgement& w, std::size_t i) {
    const double written = w.writtenImplied[i];
    // NaN marks a judgement that cannot be revised alone. It is caught first because NaN fails
    // every comparison below and would be printed as a number.
    if (std::isnan(written)) return "alone cannot: its parent's flow norm would rescale the others";
    // Rounding noise of a revision to 0 (equal) shows as 0.
    const double revised = std::abs(written) <= 1e-12 * std::max(1.0, d.written.largest) ? 0.0 : written;
    const std::string text = "written as " + judgementOnScale(revised, d.written.scale, d.written.base);
    // Tests the value after rounding noise is cleared, so the number judged is the number shown.
    // The noise limit grows with the file's largest judgement: 9e-12 for a largest of 9, and never
    // below 1e-12.
    if (d.written.outside(revised)) {
        return text + ": outside the file's scale (its strongest judgement is " +
               judgementOnScale(d.written.largest, d.written.scale, d.written.base) + ")";
    }
    return text;
}

std::string cycleText(const ComponentDiagnostics& d, const CycleDiagnostic& cycle) {
    std::string text;
    for (int v : cycle.vertices) text += vertexText(d, v) + " > ";
    // The first vertex is repeated to close the cycle; front() on an empty list would be
    // undefined, hence the test.
    return cycle.vertices.empty() ? text : text + vertexText(d, cycle.vertices.front());
}

void renderDiagnosticsText(std::ostream& out, const FlowResult& flow, const std::string& indent) {
    for (const ComponentResult& c : flow.components) {
        if (!c.diagnostics) continue;
        const ComponentDiagnostics& d = *c.diagnostics;
        out << indent << "Diagnostics, Comp_" << c.number << " (inc = " << angle(d.index) << ")\n";
        // A component whose diagnosis failed keeps its heading and gives the reason in place of
        // the four lists; the loop then goes on to the next component.
        if (!d.error.empty()) {
            out << indent << "  not diagnosed: " << visible(d.error) << "\n\n";
            continue;
        }
        renderArcs(out, d, indent);
        renderWorst(out, d, indent);
        renderReversals(out, d, indent);
        renderCycles(out, d, indent);
        out << "\n";
    }
}

// Prints the members in the order given: nothing is sorted here, so "farthest first" depends on
// the list arriving that way.
void renderAgreementText(std::ostream& out, const std::vector<MemberAgreement>& agreement) {
    if (agreement.empty()) return;
    out << "\n  Agreement with the group (farthest first: angle, the member's own inc):\n";
    for (const MemberAgreement& a : agreement) {
        out << "    " << visible(a.member) << ": " << angle(a.angle) << ", inc " << angle(a.index) << "\n";
    }
}

void renderDiagnosticsTable(std::ostream& out, const RunResult& run) {
    bool any = false;
    for (const FlowView& view : diagnosticViews(run)) {
        const auto& cs = view.flow->components;
        // A flow with no diagnosed component is skipped before its heading, which would otherwise
        // stand over nothing.
        if (std::none_of(cs.begin(), cs.end(), [](const ComponentResult& c) { return c.diagnostics.has_value(); })) {
            continue;
        }
        // The title waits for the first diagnosed flow and is printed once, so a run without
        // diagnostics leaves no trace of this section.
        if (!any) out << "\ndiagnostics\n";
        any = true;
        out << "\n" << view.analysis << (view.step.empty() ? "" : " " + visible(view.step));
        if (view.level > 0) out << " \xE2\x80\x94 level " << view.level << ". " << visible(view.levelName);
        out << "\n";
        renderDiagnosticsText(out, *view.flow, "  ");
    }
    // Stands outside the loop, so a group's agreement is shown even when no flow was diagnosed.
    renderAgreementText(out, run.group.agreement);
}

// Asks the same views and agreement list that the CSV writer walks. As a diagnosed component
// writes at least its index row, true means that the table has a row below its header.
bool hasDiagnosticsCsv(const RunResult& run) {
    const std::vector<FlowView> views = diagnosticViews(run);
    return !run.group.agreement.empty() || std::any_of(views.begin(), views.end(), [](const FlowView& v) {
               return std::any_of(v.flow->components.begin(), v.flow->components.end(),
                                  [](const ComponentResult& c) { return c.diagnostics.has_value(); });
           });
}

void renderDiagnosticsCsv(std::ostream& out, const RunResult& run) {
    const std::vector<FlowView> views = diagnosticViews(run);
    out << "analysis,step,level,level_name,component,kind,rank,a,b,value,fitted,residual,implied,inc,judgements\r\n";
    for (const FlowView& view : views) {
        for (const ComponentResult& c : view.flow->components) {
            if (c.diagnostics) csvComponent(out, view, c);
        }
    }
    for (std::size_t k = 0; k < run.group.agreement.size(); ++k) {
        const MemberAgreement& a = run.group.agreement[k];
        // The member takes the step column, its angle the value column and its own index the inc
        // column. The runs of commas keep the row at the header's 15 columns, so they change with
        // it.
        out << "group," << csvField(a.member) << ",,,,agreement," << k + 1 << ",,," << exactNumber(a.angle)
            << ",,,," << exactNumber(a.index) << ",\r\n";
    }
}
