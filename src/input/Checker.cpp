#include "input/Checker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "input/Statements.h"
#include "input/HierarchyFile.h"
#include "input/TextFile.h"
#include "text/FailureLog.h"
#include "text/strings.h"

namespace {

// The parents of a "children" value ("1.1:{..},2.1:{..}"), as written.
std::vector<std::string> childrenParents(const std::string& value) {
    // For "1.1:{2.1,2.2},2.1:{3.1}" the first ":{" ends the parent "1.1"; the search then goes to
    // the closing brace and two characters further, past "},", where "2.1" begins. A value that
    // breaks this pattern ends the search with the parents found so far.
    std::vector<std::string> parents;
    std::size_t start = 0;
    while (start < value.size()) {
        const std::size_t open = value.find(":{", start);
        if (open == std::string::npos) break;
        parents.push_back(value.substr(start, open - start));
        const std::size_t close = value.find('}', open);
        if (close == std::string::npos) break;
        start = close + 2;
    }
    return parents;
}

// What the statements of one file share. The source, path and diagnostics are references and must
// outlive it; parentsSeen lives across statements, so a parent repeated in a second "children"
// statement is noticed too.
struct Reading {
    const SourceText& source;
    const std::string& path;
    std::vector<Diagnostic>& out;
    std::map<std::string, int> parentsSeen;  // parent -> times given in "children"
};

void warnRepeatedParents(Reading& r, const std::string& value, std::size_t line) {
    for (const std::string& parent : childrenParents(value)) {
        // Only the second occurrence warns, so a parent given three times yields one warning.
        if (++r.parentsSeen[parent] != 2) continue;
        // The colon is part of the searched text so that a child with the same position inside the
        // braces is not taken for the parent.
        const auto [l, c] = r.source.locate(line, parent + ":");
        r.out.push_back({r.path, l, c, Severity::warning,
                         "parent " + parent + " is given twice in 'children': its children are joined"});
    }
}

// One statement read by the reader's table of sections; a failure becomes a diagnostic at
// the statement's line, and the next statement is read. Returns whether it was read.
bool readStatement(Reading& r, HierarchyFile& text, Statement statement, std::size_t number) {
    const std::size_t line = statement.line;
    return collectProblem(
        [&] {
            checkKey(statement, HierarchyFile::reservedWords(), r.path);
            StatementPlace at{r.path, line, "", false};
            checkBraces(statement.text, number, at);
            auto [key, value] = splitStatement(std::move(statement.text));
            at.key = std::move(key);
            if (at.key == "children") warnRepeatedParents(r, value, line);
            text.readSection(at.key, std::move(value), at);
        },
        r.source, r.path, line, r.out);
}

}  // namespace

std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        const bool blank = c == '\n' || c == '\r' || c == ' ' || c == '\t';
        // A blank is dropped at the start and after another blank, so "  a \n b " becomes "a b "
        // here and loses its last blank below.
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

Diagnostic diagnosticOf(const Failure& failure, const SourceText& source, const std::string& path, std::size_t line,
                        Severity severity) {
    const ErrorSource& where = failure.source();
    // The line stored in the failure wins over the caller's, which serves when the failure has
    // none.
    const std::size_t at = where.line > 0 ? where.line : line;
    const auto [l, c] = source.locate(at, where.item);
    return {path, l, c, severity, oneLine(failure.message()), where.section, where.item};
}

namespace {

// A control character at c of the line (other than tab and carriage return), as "U+00XX",
// with its length in bytes; "" when there is none.
std::pair<std::string, std::size_t> controlAt(std::string_view line, std::size_t c) {
    const auto byte = static_cast<unsigned char>(line[c]);
    char code[8] = {};
    if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7F) {
        std::snprintf(code, sizeof code, "U+%04X", byte);
        return {code, 1};
    }
    const auto next = c + 1 < line.size() ? static_cast<unsigned char>(line[c + 1]) : 0;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
        std::snprintf(code, sizeof code, "U+%04X", next);
        return {code, 2};
    }
    return {"", 1};
}

// Pieces of the line between separators that hold a blank between other characters.
void warnBlankNames(std::string_view line, std::size_t number, const std::string& path, std::vector<Diagnostic>& out) {
    const std::string text(line.substr(0, line.find('#')));
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("{}:;,()", start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        const std::size_t first = piece.find_first_not_of(" \t\r");
        const std::size_t last = piece.find_last_not_of(" \t\r");
        if (first != std::string::npos && piece.find_first_of(" \t", first) < last) {
            const std::string written = piece.substr(first, last - first + 1);
            std::string read = written;
            read.erase(std::remove_if(read.begin(), read.end(), [](char c) { return c == ' ' || c == '\t'; }), read.end());
            out.push_back({path, number, start + first + 1, Severity::warning,
                           "'" + written + "' is read as '" + read + "': blanks are removed from names"});
        }
        start = end + 1;
    }
}

}  // namespace

void checkRawText(const SourceText& source, const std::string& path, std::vector<Diagnostic>& out) {
    for (std::size_t l = 0; l < source.lineCount(); ++l) {
        const std::string_view line = source.line(l);
        for (std::size_t c = 0; c < line.size();) {
            const auto [code, length] = controlAt(line, c);
            if (!code.empty()) out.push_back({path, l + 1, c + 1, Severity::warning, "control character " + code});
            c += length;
        }
        warnBlankNames(line, l + 1, path, out);
    }
}

namespace {

// The key of the statement that starts at text[from].
std::string keyAt(const std::string& text, std::size_t from) {
    return text.substr(from, std::min(text.find(':', from), text.size()) - from);
}

// The statements with every missing separator put in, each an error at the statement or item
// that lacks it: a statement that lacks its ";" is cut in two, an item that lacks its "," gets
// it. One pass over each statement.
std::vector<Statement> withSeparators(std::vector<Statement> statements, const SourceText& source,
                                      const std::string& path, std::vector<Diagnostic>& out) {
    std::vector<Statement> whole;
    whole.reserve(statements.size());
    for (Statement& statement : statements) {
        const std::string& text = statement.text;
        std::string piece;
        std::size_t copied = 0;
        std::size_t pieceStart = 0;
        std::size_t line = statement.line;
        forEachSeparatorGap(text, 0, text.size(), HierarchyFile::reservedWords(), [&](const SeparatorGap& gap) {
            const auto [l, c] = source.locate(line, gapContext(text, gap, text.size()));
            out.push_back({path, l, c, Severity::error, gap.reason, keyAt(text, pieceStart)});
            piece.append(text, copied, gap.at - copied);
            copied = gap.at;
            if (gap.separator == ',') {
                piece += ',';
            } else {
                whole.push_back({std::move(piece), line});
                piece.clear();
                pieceStart = gap.at;
                line = source.locate(l, keyAt(text, gap.at) + ":").first;
            }
            return true;
        });
        if (copied == 0) {
            whole.push_back(std::move(statement));
            continue;
        }
        piece.append(text, copied);
        whole.push_back({std::move(piece), line});
    }
    return whole;
}

// Whether a statement of `key` that fails leaves the nodes or their links unread, so that the
// positions of the file cannot be checked: levels, structure, children, or a key that is not
// known (it may have been meant for any section).
bool numbersNodes(const std::string& key) {
    const std::vector<std::string>& keys = HierarchyFile::reservedWords();
    return key == "levels" || key == "structure" || key == "children" || std::find(keys.begin(), keys.end(), key) == keys.end();
}

}  // namespace

ReaderCheck checkHierarchyText(const SourceText& source, HierarchyFile& text, FailureLog& log) {
    const std::string& path = text.fileName();
    ReaderCheck check;
    std::vector<Diagnostic>& out = check.problems;
    std::vector<Statement> statements;
    // A file that holds no statement to read is one problem; statements read up to a
    // refused key are checked on.
    std::vector<Diagnostic> unread;
    collectProblem(
        [&] {
            statements = readStatements(text.input());
            checkKeys(statements, HierarchyFile::reservedWords(), path, path);
        },
        source, path, 1, unread);
    if (statements.empty() && !unread.empty()) {
        check.problems = std::move(unread);
        check.whole = false;
        return check;
    }
    checkRawText(source, path, out);
    statements = withSeparators(std::move(statements), source, path, out);
    Reading reading{source, path, out, {}};
    text.noteSections(statements);
    text.logItemFailures(&log);
    bool clean = unread.empty();  // no statement failed
    bool preferences = false;
    bool aggregation = false;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::size_t line = statements[i].line;
        const std::string key = statements[i].text.substr(0, statements[i].text.find(':'));
        preferences = preferences || key == "preferences";
        aggregation = aggregation || key == "aggregation";
        if (!readStatement(reading, text, std::move(statements[i]), i + 1)) {
            clean = false;
            check.whole = check.whole && !numbersNodes(key);
        }
        for (const Failure& failure : log.take()) out.push_back(diagnosticOf(failure, source, path, line));
    }
    text.logItemFailures(nullptr);
    // A parent that a later "children" statement adds (a failed statement would add false ones).
    const std::size_t children = text.sectionLine("children");
    if (preferences && clean) {
        collectProblem([&] { text.checkParentsHavePreferences(StatementPlace{path, children, "", false}); }, source, path,
                       children, out);
    }
    // The reader stops after a statement with a refused key: the sections after it are unread.
    if (!aggregation && clean) {
        out.push_back({path, 1, 1, Severity::error, "Aggregation method is not loaded. Should be: [average|summ|undef]} "
                                                    "Example: aggregation: {sum} ;"});
    }
    return check;
}
