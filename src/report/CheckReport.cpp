/*
 * Turns the diagnostics of a check into one of four outputs, chosen by the function called. The
 * text and table forms pass names and messages through visible(), the CSV through csvField(), and
 * the JSON takes them as they are and leaves the escaping to the library. Errors are counted by
 * errorCount() throughout, so the count line, the JSON's "ok" and hasErrors() agree; warnings are
 * what is left of the total.
 */
#include "report/CheckReport.h"

#include <algorithm>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "report/CsvReport.h"
#include "text/Visible.h"
#include "text/Width.h"

namespace {

// Only an "s" is added, so `what` must have a regular plural: 0 gives "0 errors", 1 gives "1
// error", 2 gives "2 errors".
std::string counted(std::size_t n, const std::string& what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Callers subtract this from the total to get the warnings, so whatever is not an error counts as
// a warning, as severityName() words it.
std::size_t errorCount(const std::vector<Diagnostic>& diagnostics) {
    return static_cast<std::size_t>(std::count_if(diagnostics.begin(), diagnostics.end(),
                                                   [](const Diagnostic& d) { return d.severity == Severity::error; }));
}

// A line or column as the text and table forms show it: none for 0 (not known).
std::string known(std::size_t place) { return place > 0 ? std::to_string(place) : ""; }

const char* severityName(Severity severity) { return severity == Severity::error ? "error" : "warning"; }

void renderCount(std::ostream& out, const std::vector<Diagnostic>& diagnostics) {
    const std::size_t errors = errorCount(diagnostics);
    out << counted(errors, "error") << ", " << counted(diagnostics.size() - errors, "warning") << "\n";
}

}  // namespace

void renderDiagnostics(std::ostream& out, const std::vector<Diagnostic>& diagnostics) {
    for (const Diagnostic& d : diagnostics) {
        out << visible(d.file);
        if (d.line > 0) out << ":" << d.line;
        if (d.line > 0 && d.column > 0) out << ":" << d.column;
        out << ": " << severityName(d.severity) << ": " << visible(d.message) << "\n";
    }
    renderCount(out, diagnostics);
}

void renderDiagnosticsTable(std::ostream& out, const std::vector<Diagnostic>& diagnostics) {
    if (!diagnostics.empty()) {
        // The header is a row like the others, so its titles count towards the widths and
        // cells.front() exists.
        std::vector<std::vector<std::string>> cells{{"file", "line", "column", "severity", "section", "message"}};
        for (const Diagnostic& d : diagnostics) {
            cells.push_back({visible(d.file), known(d.line), known(d.column),
                             severityName(d.severity), visible(d.section), visible(d.message)});
        }
        std::vector<std::size_t> widths(cells.front().size(), 0);
        for (const auto& row : cells) {
            for (std::size_t k = 0; k < row.size(); ++k) widths[k] = widenedFor(widths[k], row[k]);
        }
        for (const auto& row : cells) {
            std::string line;
            for (std::size_t k = 0; k < row.size(); ++k) {
                const bool number = k == 1 || k == 2;
                // The message comes last and stays unpadded, so short messages leave no trailing
                // blanks.
                line += (k == 0 ? "" : "  ") + (k + 1 == row.size() ? row[k] : padded(row[k], widths[k], !number));
            }
            out << line << "\n";
        }
        out << "\n";
    }
    renderCount(out, diagnostics);
}

void renderDiagnosticsCsv(std::ostream& out, const std::vector<Diagnostic>& diagnostics) {
    out << "severity,file,line,column,section,item,message\r\n";
    for (const Diagnostic& d : diagnostics) {
        // A line or column that is not known is written as 0 here, not left blank as in the table.
        out << severityName(d.severity) << "," << csvField(d.file) << "," << d.line << "," << d.column << ","
            << csvField(d.section) << "," << csvField(d.item) << "," << csvField(d.message) << "\r\n";
    }
}

void renderDiagnosticsJson(std::ostream& out, const std::string& input, const std::vector<Diagnostic>& diagnostics) {
    // Made an array from the start, so that no problems print as []; a default json value would
    // print as null.
    nlohmann::json problems = nlohmann::json::array();
    for (const Diagnostic& d : diagnostics) {
        problems.push_back({{"severity", severityName(d.severity)}, {"file", d.file}, {"line", d.line},
                            {"column", d.column}, {"section", d.section}, {"item", d.item}, {"message", d.message}});
    }
    const std::size_t errors = errorCount(diagnostics);
    const nlohmann::json document = {{"kind", "check"},         {"input", input},
                                     {"ok", errors == 0},       {"errors", errors},
                                     {"warnings", diagnostics.size() - errors}, {"problems", problems}};
    // With `replace`, bytes that are not valid UTF-8 come out as U+FFFD, where the default handler
    // would throw.
    out << document.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

bool hasErrors(const std::vector<Diagnostic>& diagnostics) { return errorCount(diagnostics) > 0; }
