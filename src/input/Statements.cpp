#include "input/Statements.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "text/Failure.h"
#include "text/strings.h"

void inputError(const std::string& what, const std::string& item) {
    throw Failure("\nInput error! " + what + ": \n" + item + "\n\n", Channel::out, item);
}

namespace {

// Reads the whole file.
std::string readAll(std::ifstream& in, const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::string text;
    if (!error) text.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

// Moves the characters of text[from, to) other than blanks, tabs and (when `dropReturns`)
// carriage returns to text[out...] and returns the new end of the kept text. Safe in
// place since out <= from.
std::size_t keepWithout(std::string& text, std::size_t from, std::size_t to, bool dropReturns,
                        std::size_t out) {
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && !(dropReturns && c == '\r')) text[out++] = c;
    }
    return out;
}

// Keeps the line text[begin, end) at text[out...] (out <= begin) with blanks and tabs
// deleted, and returns the new end of the kept text. A line that then begins with "#!"
// is kept after those two characters as it is; one that begins with "#" is a comment;
// any other line loses its carriage returns and everything from its first "#".
std::size_t keepLine(std::string& text, std::size_t begin, std::size_t end, std::size_t out) {
    const std::string_view line = std::string_view(text).substr(begin, end - begin);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return out;
    if (line[first] == '#') {
        const std::size_t second = line.find_first_not_of(" \t", first + 1);
        if (second == std::string_view::npos || line[second] != '!') return out;
        return keepWithout(text, begin + second + 1, end, false, out);
    }
    return keepWithout(text, begin, begin + std::min(line.find('#'), line.size()), true, out);
}

// Where each line's kept text starts in the compacted text: (offset, line), ascending.
using LineStarts = std::vector<std::pair<std::size_t, std::size_t>>;

// The line of the kept character at `offset`.
std::size_t lineAt(const LineStarts& starts, std::size_t offset) {
    auto after = std::upper_bound(starts.begin(), starts.end(), std::make_pair(offset, std::size_t(-1)));
    return after == starts.begin() ? 1 : std::prev(after)->second;
}

// Cuts the kept text at ";" (a final ";" gives no empty statement), each piece with its line.
std::vector<Statement> cutStatements(std::string& text, const LineStarts& starts) {
    std::vector<Statement> statements;
    statements.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')) + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t at = text.find(';', start);
        const std::size_t line = lineAt(starts, start);
        if (at == std::string::npos) {
            // The last piece takes the text's storage when it is the whole text.
            statements.push_back({start == 0 ? std::move(text) : text.substr(start), line});
            break;
        }
        statements.push_back({text.substr(start, at - start), line});
        start = at + 1;
    }
    return statements;
}

}  // namespace

std::vector<Statement> readStatements(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("Problem opening file: " + path + "\n\n");
    // Line by line (a line ends at a newline), the kept text compacted in place.
    std::string text = readAll(in, path);
    // A UTF-8 byte-order mark opens the file, not its first key.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.replace(0, 3, "   ");
    LineStarts starts;
    std::size_t kept = 0;
    std::size_t line = 1;
    for (std::size_t begin = 0; begin < text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        const std::size_t before = kept;
        kept = keepLine(text, begin, end, kept);
        if (kept > before) starts.emplace_back(before, line);
        begin = end + 1;
    }
    text.resize(kept);
    return cutStatements(text, starts);
}

void checkKeys(const std::vector<Statement>& statements, const std::vector<std::string>& keys,
               const std::string& file) {
    if (statements.empty()) {
        throw Failure("\nInput file error!\n  It seems that " + file + " is empty.\n"
                      "  May be you forgot '-m' or '--members' option on the command line.\n\n");
    }
    for (const Statement& statement : statements) {
        const std::string head = statement.text.substr(0, statement.text.find('{'));
        if (head.find(':') == std::string::npos) {
            Failure failure(" Missing  ':' after '" + head + "' in line:\n   -" + statement.text + "\n");
            failure.locate(file, statement.line, "");
            throw failure;
        }
        const std::string key = head.substr(0, head.size() - 1);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            Failure failure("\n Termin     ---" + key + "---   in input file is not correct.\n\n Should be one of:\n   " +
                            sjoin(keys, ',') + "\n\n");
            failure.locate(file, statement.line, "");
            throw failure;
        }
    }
}

void loadStatements(std::vector<Statement> statements, const std::string& file,
                    const std::function<void(const std::string& key, std::string value)>& load) {
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::size_t line = statements[i].line;
        std::string key;
        try {
            checkBraces(statements[i].text, i + 1);
            auto [k, value] = splitStatement(std::move(statements[i].text));
            key = std::move(k);
            load(key, std::move(value));
        } catch (Failure& failure) {
            failure.locate(file, line, key);
            throw;
        }
    }
}

void checkBraces(const std::string& statement, std::size_t number) {
    const auto open = std::count(statement.begin(), statement.end(), '{');
    const auto close = std::count(statement.begin(), statement.end(), '}');
    if (open == close && open > 0) return;
    const char* problem = open != close ? " Parentheses '{}' are not balanced." : " Parentheses '{}' should be present";
    throw Failure("\n" + std::string(problem) + " in\n   line " + std::to_string(number) + " -->  " + statement +
                      "\n\n",
                  Channel::err);
}

std::pair<std::string, std::string> splitStatement(std::string text) {
    // Statements come without blanks already; the value is cut out of the text in place.
    if (text.find(' ') != std::string::npos) text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    const std::size_t colon = text.find(':');
    const std::size_t from = colon == std::string::npos ? 0 : colon + 1;
    const std::size_t length = text.size() - from;
    std::string key = text.substr(0, colon);
    // A value part shorter than its two outer characters gives an empty value.
    if (length < 2) return {std::move(key), std::string()};
    text.pop_back();
    text.erase(0, from + 1);
    return {std::move(key), std::move(text)};
}
