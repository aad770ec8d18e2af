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
#include "text/strings.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// The parents of a "children" value ("1.1:{..},2.1:{..}"), as written.
std::vector<std::string> childrenParents(const std::string& value) {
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

struct Reading {
    const SourceText& source;
    const std::string& path;
    std::vector<Diagnostic>& out;
    std::map<std::string, int> parentsSeen;  // parent -> times given in "children"
};

void warnRepeatedParents(Reading& r, const std::string& value, std::size_t line) {
    for (const std::string& parent : childrenParents(value)) {
        if (++r.parentsSeen[parent] != 2) continue;
        const auto [l, c] = r.source.locate(line, parent + ":");
        r.out.push_back({r.path, l, c, Severity::warning,
                         "parent " + parent + " is given twice in 'children': its children are joined"});
    }
}

// One statement read by the reader's table of sections; a failure becomes a diagnostic at
// the statement's line, and the next statement is read.
void readStatement(Reading& r, HierarchyFile& text, Statement statement, std::size_t number) {
    const std::size_t line = statement.line;
    collectProblem(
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

SourceText::SourceText(const std::string& path) {
    // What the reader refuses to open stays unread here too (the reader reports why); a
    // text is kept up to the line of its first NUL byte, where the reader stops.
    std::size_t size = 0;
    if (!unreadableReason(path, size).empty()) return;
    std::ifstream in(path, std::ios::binary);
    appendUntilNul(in, text_, size);
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) text_.replace(0, 3, "   ");
    // One offset per line, reserved at once: the index is the only per-line cost.
    starts_.reserve(countOf(text_, '\n') + 1);
    for (std::size_t begin = 0; begin < text_.size();) {
        starts_.push_back(begin);
        begin = std::min(text_.find('\n', begin), text_.size()) + 1;
    }
}

std::string_view SourceText::line(std::size_t index) const {
    const std::size_t begin = starts_[index];
    const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : std::min(text_.find('\n', begin), text_.size());
    return std::string_view(text_).substr(begin, end - begin);
}

bool SourceText::matchesAt(std::size_t at, const std::string& item) const {
    const bool lineStart = at == 0 || text_[at - 1] == '\n';
    if (!lineStart && isNameChar(text_[at - 1]) && isNameChar(item[0])) return false;
    std::size_t k = 0;
    for (std::size_t i = at; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c == '\n') {
            if (k == item.size()) return true;
            continue;
        }
        if (k == item.size()) return !(isNameChar(c) && isNameChar(item.back()));
        if (c == item[k]) {
            ++k;
        } else if (!isBlank(c) || k == 0) {
            return false;
        }
    }
    return k == item.size();
}

std::pair<std::size_t, std::size_t> SourceText::locate(std::size_t line, const std::string& item) const {
    const std::size_t from = line == 0 ? 0 : line - 1;
    if (from >= starts_.size()) return {std::max<std::size_t>(line, 1), 1};
    if (!item.empty()) {
        for (std::size_t at = starts_[from], l = from; at < text_.size(); ++at) {
            if (text_[at] == '\n') {
                ++l;
            } else if (text_[at] == item[0] && matchesAt(at, item)) {
                return {l + 1, at - starts_[l] + 1};
            }
        }
    }
    const std::size_t first = this->line(from).find_first_not_of(" \t");
    return {from + 1, first == std::string_view::npos ? 1 : first + 1};
}

std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        const bool blank = c == '\n' || c == '\r' || c == ' ' || c == '\t';
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

Diagnostic diagnosticOf(const Failure& failure, const SourceText& source, const std::string& path, std::size_t line,
                        Severity severity) {
    const ErrorSource& where = failure.source();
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

std::vector<Diagnostic> checkHierarchyText(const std::string& path, HierarchyFile& text) {
    std::vector<Diagnostic> out;
    const SourceText source(path);
    std::vector<Statement> statements;
    // A file that holds no statement to read is one problem; statements read up to a
    // refused key are checked on.
    std::vector<Diagnostic> unread;
    collectProblem(
        [&] {
            statements = readStatements(path);
            checkKeys(statements, HierarchyFile::reservedWords(), path, path);
        },
        source, path, 1, unread);
    if (statements.empty() && !unread.empty()) return unread;
    checkRawText(source, path, out);
    Reading reading{source, path, out, {}};
    text.noteSections(statements);
    bool preferences = false;
    bool aggregation = false;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::string key = statements[i].text.substr(0, statements[i].text.find(':'));
        preferences = preferences || key == "preferences";
        aggregation = aggregation || key == "aggregation";
        readStatement(reading, text, std::move(statements[i]), i + 1);
    }
    // A parent that a later "children" statement adds (a failed statement would add false ones).
    const bool clean = std::none_of(out.begin(), out.end(), [](const Diagnostic& d) { return d.severity == Severity::error; });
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
    return out;
}
