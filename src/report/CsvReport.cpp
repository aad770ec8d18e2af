/*
 * Writes one table of a run as CSV with CRLF line ends. renderCsv() picks the writer by the
 * table's name, and makesCsvTable() tells beforehand whether the run has the data for it. Rows are
 * put together by hand as strings, so each writer's commas must match its header, with empty
 * fields where a figure is missing. Names go through csvField() and measured figures through
 * exactNumber(). The diagnostics, sensitivity and explain tables are written by their own reports.
 */
#include "report/CsvReport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ostream>

#include "report/DiagnosticsReport.h"
#include "report/ExplainReport.h"
#include "report/Rows.h"
#include "report/SensitivityReport.h"
#include "report/UncertaintyReport.h"

namespace {

// The --uncertainty fields of a row: empty where the node has no figures.
std::string uncertaintyFields(const NodeRow& row) {
    // Seven commas for the seven optional columns, se to figures, so a node without figures keeps
    // the row as wide as the header.
    if (row.uncertainty == nullptr) return ",,,,,,,";
    const NodeUncertainty& n = *row.uncertainty;
    return "," + exactNumber(n.se) + "," + exactNumber(n.low) + "," + exactNumber(n.high) + "," +
           exactNumber(n.weightLow) + "," + exactNumber(n.weightHigh) + "," +
           (n.pAboveNext ? exactNumber(*n.pAboveNext) : "") + "," + (n.exact ? "exact" : "estimated");
}

// Appends a table item's record fields to `line` (empty for any other node).
void appendRecordFields(std::string& line, const NodeRow& row) {
    if (row.record == nullptr) {
        line += ",,,,";
        return;
    }
    const ItemRecord& r = *row.record;
    // A 64-bit count has at most 20 digits, so to_chars() cannot run out of room. It writes no
    // closing null, hence the append up to the returned pointer.
    char digits[24];
    for (const std::size_t count : {r.games, r.wins, r.draws, r.losses}) {
        line += ',';
        line.append(digits, std::to_chars(digits, digits + sizeof digits, count).ptr);
    }
}

// The fields follow the header in renderWeightsCsv(); a column added to one must be added to the
// other at the same place. A level or component of 0 is left blank, and csvPosition() fills two
// columns, node_level and place, with one call.
void writeRow(std::ostream& out, const FlowView& view, int component, const std::string& inc, const NodeRow& row,
              bool uncertainty, bool records) {
    std::string line = csvField(view.analysis) + "," + csvField(view.step) + "," +
                       (view.level > 0 ? std::to_string(view.level) : "") + "," + csvField(view.levelName) + "," +
                       (component > 0 ? std::to_string(component) : "") + "," + csvPosition(row.position) + "," +
                       csvField(row.name) + ",";
    // The name already ends with its comma, so two more make the three empty fields of a node that
    // was not compared.
    if (row.compared) line += exactNumber(row.weight) + "," + exactNumber(row.globalWeight) + "," + exactNumber(row.potential);
    else line += ",,";
    line += "," + inc + "," + (row.compared ? "true" : "false");
    if (uncertainty) line += uncertaintyFields(row);
    if (records) appendRecordFields(line, row);
    line += "\r\n";
    out << line;
}

// The propagated figures: a header, a row per alternative.
void renderPropagatedCsv(std::ostream& out, const RunResult& run, const PropagatedUncertainty& p) {
    // Draws and seed are the same for the whole run but repeated on each row, which keeps the
    // table rectangular.
    out << "draws,seed,component,node_level,place,name,weight_low,weight_high,p_first\r\n";
    for (const PropagatedWeight& w : p.weights) {
        const NodeRow row = labelled(run, w.vertex);
        out << p.draws << "," << p.seed << "," << w.component << "," << csvPosition(row.position) << ","
            << csvField(row.name) << "," << exactNumber(w.low) << "," << exactNumber(w.high) << ","
            << exactNumber(w.pFirst) << "\r\n";
    }
}

}  // namespace

// Text without a special character is returned unchanged. Otherwise it is wrapped and its quotes
// doubled: 5" disk becomes "5"" disk".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The result holds exactly one comma whatever comes in, so the columns after it never shift.
// "2.10" gives "2,10"; "2.1.3" splits at the first dot, its place "1.3" is not all digits, and the
// result is ",".
std::string csvPosition(const std::string& position) {
    const auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    const std::size_t dot = position.find('.');
    if (dot == std::string::npos) return ",";
    const std::string level = position.substr(0, dot);
    const std::string place = position.substr(dot + 1);
    return digits(level) && digits(place) ? level + "," + place : ",";
}

const std::vector<std::string>& csvTables() {
    static const std::vector<std::string> tables{"weights",     "diagnostics", "sensitivity",
                                                 "uncertainty", "explain",     "predictions"};
    return tables;
}

// "weights" falls through to true, and so does a name that is not in csvTables(), so the name has
// to be checked before this is asked.
bool makesCsvTable(const RunResult& run, const std::string& table) {
    if (table == "diagnostics") return hasDiagnosticsCsv(run);
    if (table == "sensitivity") return hasSensitivityCsv(run);
    if (table == "uncertainty") return propagatedOf(run) != nullptr;
    if (table == "explain") return run.topDown.explain.has_value();
    if (table == "predictions") return run.table.predicted;
    return true;
}

std::string csvTableNeeds(const std::string& table) {
    if (table == "diagnostics") return "--diagnose";
    if (table == "sensitivity") return "--sensitivity and a parent to sweep";
    if (table == "uncertainty") return "--uncertainty and two or more solved levels of a top-down run, or a group";
    if (table == "explain") return "--explain";
    if (table == "predictions") return "--pairs with --predict";
    return "";
}

namespace {

void renderWeightsCsv(std::ostream& out, const RunResult& run) {
    // Settled once for the whole run, as `records` is below: the header and all rows get the same
    // flags, and nodes without figures fill the columns with blanks.
    const bool uncertainty = hasUncertainty(run);
    out << "analysis,step,level,level_name,component,node_level,place,name,weight,global_weight,potential,inc,compared";
    if (uncertainty) out << ",se,low,high,weight_low,weight_high,p_above_next,figures";
    const bool records = hasRecords(run);
    if (records) out << ",games,wins,draws,losses";
    out << "\r\n";
    for (const FlowView& view : flowViews(run)) {
        for (const ComponentResult& component : view.flow->components) {
            const std::string inc = exactNumber(component.inc);
            for (const NodeRow& row : componentRows(run, component)) {
                writeRow(out, view, component.number, inc, row, uncertainty, records);
            }
        }
        // Nodes left out of the comparison follow the flow's components; component 0 and an empty
        // inc leave those two fields blank.
        for (const NodeRow& row : leftOutRows(run, *view.flow)) writeRow(out, view, 0, "", row, uncertainty, records);
    }
}

// --predict: a row per match-up, and the home advantage where the table has one.
void renderPredictionsCsv(std::ostream& out, const TableRatings& table) {
    const std::vector<std::vector<std::string>> cells = predictionCells(table, exactNumber);
    for (const auto& line : cells) {
        std::string text;
        for (std::size_t k = 0; k < line.size(); ++k) text += (k ? "," : "") + csvField(line[k]);
        out << text << "\r\n";
    }
}

}  // namespace

// The optional data is tested again before it is dereferenced, so a table the run lacks does not
// read an empty value. A name that matches no branch writes nothing.
void renderCsv(std::ostream& out, const RunResult& run, const std::string& table) {
    if (table == "diagnostics") renderDiagnosticsCsv(out, run);
    else if (table == "sensitivity") renderSensitivityCsv(out, run);
    else if (table == "uncertainty" && propagatedOf(run)) renderPropagatedCsv(out, run, *propagatedOf(run));
    else if (table == "explain" && run.topDown.explain) renderExplainCsv(out, run, *run.topDown.explain);
    else if (table == "predictions" && run.table.predicted) renderPredictionsCsv(out, run.table);
    else if (table == "weights") renderWeightsCsv(out, run);
}
