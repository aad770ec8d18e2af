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

#include "text/Failure.h"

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

// The original text of an input file, to find where an item stands in it: none for a file
// the readers refuse to open, up to its first NUL byte for one that holds one.
class SourceText {
public:
    explicit SourceText(const std::string& path);
    std::size_t lineCount() const { return starts_.size(); }
    // Line `index` (from 0) without its newline.
    std::string_view line(std::size_t index) const;
    // (line, column) of the first place at or after `line` where `item` is written (blanks
    // and tabs of the file skipped while matching); the line's first character when it is
    // not found or `item` is empty.
    std::pair<std::size_t, std::size_t> locate(std::size_t line, const std::string& item) const;

private:
    // Whether `item` is written at text_[at] as a whole token, blanks and line ends skipped.
    bool matchesAt(std::size_t at, const std::string& item) const;

    std::string text_;                 // the file's text, held once
    std::vector<std::size_t> starts_;  // where each line starts in text_
};

// The problems a reader would fail with, one per statement at most, and the warnings about
// the raw text (control characters, blanks inside names). `text` receives what was read;
// the result holds no error when it is complete.
std::vector<Diagnostic> checkHierarchyText(const std::string& path, HierarchyFile& text);

// The same for the raw text of any input file (used for group.info too).
void checkRawText(const SourceText& source, const std::string& path, std::vector<Diagnostic>& out);

// A failure as a diagnostic: its message on one line, at its item (or `line`).
Diagnostic diagnosticOf(const Failure& failure, const SourceText& source, const std::string& path,
                        std::size_t line, Severity severity = Severity::error);

// Where a failure becomes a collected problem of --check, the only place below the driver
// that catches one: runs `step`, and a failure it ends with is added to `out` as a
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
