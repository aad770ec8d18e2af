// Checker: reads a hierarchy file or group.info the way the readers do, but collects every
// problem as a Diagnostic (file, line, column, severity, message) instead of stopping at the
// first; a statement that fails is reported and the next one is read. The diagnostics are
// data, for `--check` and its renderers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/SourceText.h"
#include "text/Failure.h"

class FailureLog;
class HierarchyFile;

enum class Severity { error, warning };

struct Diagnostic {
    std::string file;
    std::size_t line = 0;    // from 1
    std::size_t column = 0;  // from 1, in bytes of the line
    Severity severity = Severity::error;
    std::string message;     // one line
    std::string section = {};  // the statement's key where known ("preferences", ...), else ""
    std::string item = {};     // the offending item as written where known, else ""
};

// What the reader's check found: the problems, and whether the nodes and their links were
// read whole (no statement of levels, structure or children, or of a key not known, failed),
// so that the file's positions can be checked.
struct ReaderCheck {
    std::vector<Diagnostic> problems;
    bool whole = true;
};

// The problems a reader would fail with, and the warnings about the raw text (control
// characters, blanks inside names). A missing ";" or "," is one error at the statement or
// item that lacks it, which is then read as if it were there; an item that fails (a number,
// a weight or flow norm given twice, a parent's arc list) is reported and the list read on;
// a statement that fails otherwise is reported and the next one read. `text` receives what
// was read, its item failures going to `log`, which is left empty.
ReaderCheck checkHierarchyText(const SourceText& source, HierarchyFile& text, FailureLog& log);

// The same for the raw text of any input file (used for group.info too).
void checkRawText(const SourceText& source, const std::string& path, std::vector<Diagnostic>& out);

// A failure as a diagnostic: its message on one line, at its item (or `line`).
Diagnostic diagnosticOf(const Failure& failure, const SourceText& source, const std::string& path,
                        std::size_t line, Severity severity = Severity::error);

// Where a failure becomes a collected problem of --check, besides FailureLog::readOn the only
// place below the driver that catches one: runs `step`, and a failure it ends with is added to `out` as a
// diagnostic at its item (or `line`), under `section` when it names none. Returns whether
// the step ended normally.
template <typename Step>
bool collectProblem(const Step& step, const SourceText& source, const std::string& path, std::size_t line,
                    std::vector<Diagnostic>& out, const std::string& section = {}) {
    try {
        step();
        return true;
    } catch (const Failure& failure) {
        Diagnostic d = diagnosticOf(failure, source, path, line);
        if (d.section.empty()) d.section = section;
        out.push_back(std::move(d));
        return false;
    }
}

// Text on one line: line breaks and runs of blanks become one blank, ends trimmed.
std::string oneLine(const std::string& text);
