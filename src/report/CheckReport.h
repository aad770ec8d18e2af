// The forms of --check: the text lines, one diagnostic a line, "FILE:LINE:COLUMN:
// error|warning: MESSAGE", then a count line ("2 errors, 1 warning"); an aligned table; a CSV
// with one row per problem; a JSON document (docs/korvan-check.schema.json).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "input/Checker.h"

// The text form: the diagnostics in the order given, then the count line; a line or column
// of 0 (not known) is left out with its ":".
void renderDiagnostics(std::ostream& out, const std::vector<Diagnostic>& diagnostics);

// The table form: aligned columns (file, line, column, severity, section, message), then the
// count line; nothing but the count line when there is no problem. A line or column of 0 is
// left blank.
void renderDiagnosticsTable(std::ostream& out, const std::vector<Diagnostic>& diagnostics);

// The CSV form: a header row, then one row per diagnostic (severity, file, line, column,
// section, item, message); CRLF line ends as the result's CSV.
void renderDiagnosticsCsv(std::ostream& out, const std::vector<Diagnostic>& diagnostics);

// The JSON form: {"kind": "check", "input", "ok" (no error), "errors", "warnings", "problems"}.
void renderDiagnosticsJson(std::ostream& out, const std::string& input, const std::vector<Diagnostic>& diagnostics);

// Whether any diagnostic is an error (the exit status of --check).
bool hasErrors(const std::vector<Diagnostic>& diagnostics);
