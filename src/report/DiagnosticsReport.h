// The diagnostics of a run (--diagnose) as text: the "Diagnostics" block the text report
// prints after each flow, the tables of the table format and the CSV's diagnostics table.
// The JSON renderer reads the same data (flow/FlowResult.h) directly.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "report/Rows.h"

// The flows of a run whose diagnostics are reported: flowViews, then with aggregation by
// criteria each criterion's restricted levels (analysis "criterion", step the criterion).
std::vector<FlowView> diagnosticViews(const RunResult& run);

// A vertex of a component as shown: "name (position)" where the vertex is a position with a
// known name, its own name otherwise.
std::string vertexText(const ComponentDiagnostics& d, int vertex);

// A judgement as written, "parent: (a,b):x" (a preferred to b by x), led by "line N: " where
// its line is known (a table's row).
std::string judgementText(const ComponentDiagnostics& d, const JudgementSource& source);

// The judgements behind an arc, separated by "; ".
std::string arcJudgements(const ComponentDiagnostics& d, const ArcDiagnostic& arc);

// The revision of the i-th judgement of a worst arc, on the file's scale: "written as X",
// "written as X: outside the file's scale, ..." where |X| exceeds the largest judgement the
// file holds, or why it cannot be revised alone (its parent's flow norm).
std::string revisionText(const ComponentDiagnostics& d, const WorstJudgement& w, std::size_t i);

// "A > B > C > A".
std::string cycleText(const ComponentDiagnostics& d, const CycleDiagnostic& cycle);

// The Diagnostics block of every diagnosed component of `flow`, each line opened by `indent`.
void renderDiagnosticsText(std::ostream& out, const FlowResult& flow, const std::string& indent);

// The members' agreement with the group, farthest first.
void renderAgreementText(std::ostream& out, const std::vector<MemberAgreement>& agreement);

// The diagnostics tables of the table format (nothing without --diagnose).
void renderDiagnosticsTable(std::ostream& out, const RunResult& run);

// Whether the run has a diagnostics table: --diagnose given and a component diagnosed, or
// a group's member agreement.
bool hasDiagnosticsCsv(const RunResult& run);

// The diagnostics table of the CSV (--table diagnostics): a header, then one row per arc,
// worst judgement, reversal, cycle and member agreement.
void renderDiagnosticsCsv(std::ostream& out, const RunResult& run);
