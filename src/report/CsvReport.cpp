#include "report/CsvReport.h"

#include <ostream>

#include "report/DiagnosticsReport.h"
#include "report/Rows.h"
#include "report/SensitivityReport.h"

namespace {

// The --uncertainty fields of a row: empty where the node has no figures.
std::string uncertaintyFields(const NodeRow& row) {
    if (row.uncertainty == nullptr) return ",,,,,,,";
    const NodeUncertainty& n = *row.uncertainty;
    return "," + exactNumber(n.se) + "," + exactNumber(n.low) + "," + exactNumber(n.high) + "," +
           exactNumber(n.weightLow) + "," + exactNumber(n.weightHigh) + "," +
           (n.pAboveNext ? exactNumber(*n.pAboveNext) : "") + "," + (n.exact ? "exact" : "estimated");
}

void writeRow(std::ostream& out, const FlowView& view, int component, const std::string& inc, const NodeRow& row,
              bool uncertainty) {
    std::string line = csvField(view.analysis) + "," + csvField(view.step) + "," +
                       (view.level > 0 ? std::to_string(view.level) : "") + "," + csvField(view.levelName) + "," +
                       (component > 0 ? std::to_string(component) : "") + "," + csvField(row.position) + "," +
                       csvField(row.name) + ",";
    if (row.compared) line += exactNumber(row.weight) + "," + exactNumber(row.potential);
    else line += ",";
    line += "," + inc + "," + (row.compared ? "true" : "false");
    if (uncertainty) line += uncertaintyFields(row);
    line += "\r\n";
    out << line;
}

// The propagated figures' section: a blank line, a header, a row per alternative.
void renderPropagatedCsv(std::ostream& out, const RunResult& run, const PropagatedUncertainty& p) {
    out << "\r\nsection,draws,seed,component,position,name,weight_low,weight_high,p_first\r\n";
    for (const PropagatedWeight& w : p.weights) {
        const NodeRow row = labelled(run, w.vertex);
        out << "propagated," << p.draws << "," << p.seed << "," << w.component << "," << csvField(row.position) << ","
            << csvField(row.name) << "," << exactNumber(w.low) << "," << exactNumber(w.high) << ","
            << exactNumber(w.pFirst) << "\r\n";
    }
}

}  // namespace

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void renderCsv(std::ostream& out, const RunResult& run) {
    const bool uncertainty = hasUncertainty(run);
    out << "analysis,step,level,level_name,component,position,name,weight,potential,inc,compared";
    if (uncertainty) out << ",se,low,high,weight_low,weight_high,p_above_next,figures";
    out << "\r\n";
    for (const FlowView& view : flowViews(run)) {
        for (const ComponentResult& component : view.flow->components) {
            const std::string inc = exactNumber(component.inc);
            for (const NodeRow& row : componentRows(run, component)) {
                writeRow(out, view, component.number, inc, row, uncertainty);
            }
        }
        for (const NodeRow& row : leftOutRows(run, *view.flow)) writeRow(out, view, 0, "", row, uncertainty);
    }
    if (run.topDown.propagated) renderPropagatedCsv(out, run, *run.topDown.propagated);
    renderDiagnosticsCsv(out, run);
    renderSensitivityCsv(out, run);
}
