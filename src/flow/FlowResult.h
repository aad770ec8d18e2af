// FlowResult: what a solved flow yields, as data: per solved component its weights and
// potentials by vertex name, its inconsistency index and reference values and how its Laplace
// system was solved, the vertices left out (on no arc) and the solve's messages, and with
// --diagnose why its judgements disagree.
// Renderers read it; the flow itself is not needed.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "flow/SolveOutcome.h"
#include "flow/Uncertainty.h"
#include "text/NamedValues.h"
#include "text/Scale.h"

class Flow;

// One judgement as the user wrote it, behind an arc of a solved flow: `share` is how much the
// arc's value moves per unit of `written` (the parent's weight and flow norm, the direction,
// and 1 / count for "average"), so that the arc's value is the sum of share * written.
struct JudgementSource {
    int parent = -1;               // the parent that judged: index into the parents (-1: none)
    int tail = 0;                  // the pair as written (indexes into the component's vertices)
    int head = 0;
    std::uint32_t line = 0;        // the line where it is written (0: not known)
    double written = 0;            // the intensity as written
    double share = 1;
    // With a flow norm, the largest |value| of the parent's judgements (0: no flow norm): a
    // judgement rewritten beyond it, or the largest itself, would rescale all the others.
    double normLimit = 0;
};

// How the judgements behind a flow were written, to show them and their revisions as the
// file writes them: the file's scale and base, and the largest |intensity| among all the
// file's judgements (0: not known), the edge of the scale the file uses.
struct WrittenScale {
    Scale scale = Scale::intensity;
    double base = 2;
    double largest = 0;

    // Whether a judgement written as `intensity` lies beyond the strongest the file holds.
    bool outside(double intensity) const { return largest > 0 && std::abs(intensity) > largest * (1 + 1e-9); }
};

// One arc of a component: its value, the difference its potentials imply, and the
// judgements it comes from (sources[firstSource .. firstSource + sourceCount)).
struct ArcDiagnostic {
    int tail = 0;                  // index into ComponentDiagnostics::vertices
    int head = 0;
    double value = 0;              // the arc's value (head over tail)
    double fitted = 0;             // potential[head] - potential[tail]
    double residual = 0;           // value - fitted
    std::size_t firstSource = 0;
    std::size_t sourceCount = 0;
};

// An arc with one of the largest residuals. `implied` is the difference the other arcs alone
// imply on it (exact leave-one-out least squares) and `revisedIndex` the component's index
// once the arc's value is revised to it; both absent for a bridge. `writtenImplied[i]` is the
// value the arc's i-th judgement would have to be written as, the others unchanged (NaN where
// no such value exists: the judgement sets its parent's flow norm, or would have to exceed it).
struct WorstJudgement {
    std::size_t arc = 0;           // index into ComponentDiagnostics::arcs
    double resistance = 1;         // effective resistance of the arc, in (0, 1]
    bool bridge = false;
    std::optional<double> implied;
    std::optional<double> revisedIndex;
    std::vector<double> writtenImplied;
};

// An intransitive chain vertices[0] over vertices[1] over ... over vertices[0] (indexes into
// ComponentDiagnostics::vertices) along arcs, with its gain (>= 0).
struct CycleDiagnostic {
    std::vector<int> vertices;
    std::vector<std::size_t> arcs;
    double gain = 0;
};

struct ComponentDiagnostics {
    std::vector<std::string> vertices;         // the component's vertex names, local order
    std::vector<std::string> labels;           // their display names (empty: the names themselves)
    double index = 0;                          // the inconsistency index, unrounded
    std::vector<ArcDiagnostic> arcs;           // in the flow's arc order
    std::vector<JudgementSource> sources;      // empty where the judgements are not known
    std::vector<std::string> parents;          // positions of the parents the sources name
    WrittenScale written;                      // how the sources were written
    std::vector<WorstJudgement> worst;         // largest |residual| first
    std::size_t worstLeftOut = 0;              // of the K asked, those the bound on their work left out
    std::vector<std::size_t> reversals;        // arcs whose fitted difference has the other sign
    std::vector<CycleDiagnostic> cycles;       // largest gain first
    std::string error;                         // why the diagnosis failed ("" when it did not)
    std::optional<SolveOutcome> solve;         // the leave-one-out solves' outcome (absent: none)
};

struct ComponentResult {
    int number = 0;                            // component number, from 1
    NamedValues weights;                       // vertex name -> weight (sums to 1)
    NamedValues potentials;                    // vertex name -> potential (mean 0)
    double inc = 0;                            // inconsistency index in degrees, rounded to 0.01
    std::size_t size = 0;                      // vertices of the component
    double ref05 = 0;                          // 5 % quantile reference of the index (0: none)
    double ref10 = 0;                          // 10 % quantile reference of the index (0: none)
    std::optional<SolveOutcome> solve;         // how its Laplace system was solved (absent: cycle solver)
    // A vertex's global weight is its weight times this: in a hierarchy's level flow, the sum
    // of the global weights of the parents whose judgements reach the component (D44); 1
    // where the weights are shares of the whole already.
    double globalScale = 1;
    std::optional<ComponentDiagnostics> diagnostics;  // with --diagnose only
    // With --uncertainty only: the figures of each vertex in the order of `potentials`.
    std::optional<ComponentUncertainty> uncertainty;
};

struct FlowResult {
    std::string name;                          // the flow's name
    std::vector<ComponentResult> components;   // solved components, in number order
    std::vector<std::string> leftOut;          // names of the vertices on no arc
    std::vector<std::string> messages;         // notes of the solve, in order
};

// How a component's inconsistency index reads against its reference values: undefined (every
// judgement and potential difference 0), consistent (0), no reference value (below 4 or above
// 15 vertices), within the 5 % reference, within the 10 % one, or above it.
enum class Consistency { undefined, consistent, noReference, within05, within10, above10 };
Consistency consistencyOf(const ComponentResult& c);
// The reading as a word for the document formats: "undefined", "consistent", "no_reference",
// "within_5", "within_10", "above_10".
const char* consistencyName(Consistency reading);

// The position of the parent that made a judgement of `d` ("" for none).
std::string parentOf(const ComponentDiagnostics& d, const JudgementSource& source);

// The result of a solved flow. The flow's weight and potential tables are moved into it:
// read the flow's weights before taking its result.
FlowResult takeResult(Flow& flow);
