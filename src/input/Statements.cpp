#include "input/Statements.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <fstream>
#include <string_view>

#include "text/Failure.h"
#include "text/strings.h"

void inputError(const std::string& what, const std::string& item) {
    throw Failure("\nInput error! " + what + ": \n" + item + "\n\n", Channel::out, item);
}

namespace {

// Why the file at `path` cannot be read as text: "" for a regular file (after symbolic links)
// that memory can hold, else the reason. Nothing is opened, so a FIFO cannot block the run.
std::string unreadableReason(const std::string& path, std::size_t& size) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "cannot be opened";
    if (S_ISDIR(info.st_mode)) return "is a directory, not a regular file";
    if (S_ISFIFO(info.st_mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device, not a regular file";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const auto bytes = static_cast<unsigned long long>(info.st_size);
    if (pages > 0 && pageSize > 0 && bytes / static_cast<unsigned long long>(pageSize) >= static_cast<unsigned long long>(pages)) {
        return "has " + std::to_string(bytes) + " bytes, more than the memory of this machine";
    }
    size = static_cast<std::size_t>(bytes);
    return "";
}

// Reads the whole file; a regular file only, and one that fits in memory.
std::string readAll(const std::string& path) {
    std::size_t size = 0;
    const std::string reason = unreadableReason(path, size);
    if (reason == "cannot be opened") throw Failure("Problem opening file: " + path + "\n\n");
    if (!reason.empty()) throw Failure("Problem reading file: " + path + "\n  The file " + reason + ".\n\n", Channel::out, path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("Problem opening file: " + path + "\n\n");
    std::string text;
    try {
        text.reserve(size);
        char chunk[1 << 16];
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
    } catch (const std::bad_alloc&) {
        throw Failure("Problem reading file: " + path + "\n  The file is too large to be held in memory.\n\n", Channel::out, path);
    } catch (const std::length_error&) {
        throw Failure("Problem reading file: " + path + "\n  The file is too large to be held in memory.\n\n", Channel::out, path);
    }
    return text;
}

// Moves the characters of text[from, to) other than blanks and tabs to text[out...] and
// returns the new end of the kept text. Safe in place since out <= from.
std::size_t keepWithout(std::string& text, std::size_t from, std::size_t to, std::size_t out) {
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t') text[out++] = c;
    }
    return out;
}

// Keeps the line text[begin, end) at text[out...] (out <= begin) with blanks and tabs
// deleted, and returns the new end of the kept text. A line that then begins with "#!"
// is kept after those two characters as it is; one that begins with "#" is a comment;
// any other line loses everything from its first "#".
std::size_t keepLine(std::string& text, std::size_t begin, std::size_t end, std::size_t out) {
    const std::string_view line = std::string_view(text).substr(begin, end - begin);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return out;
    if (line[first] == '#') {
        const std::size_t second = line.find_first_not_of(" \t", first + 1);
        if (second == std::string_view::npos || line[second] != '!') return out;
        return keepWithout(text, begin + second + 1, end, out);
    }
    return keepWithout(text, begin, begin + std::min(line.find('#'), line.size()), out);
}

// The line starting at `begin`: where it ends and where the next one begins. A line ends
// at a newline, a carriage return, or a carriage return followed by a newline.
std::pair<std::size_t, std::size_t> lineBounds(const std::string& text, std::size_t begin) {
    const std::size_t newline = std::min(text.find('\n', begin), text.size());
    const void* cr = std::memchr(text.data() + begin, '\r', newline - begin);
    if (cr == nullptr) return {newline, newline + 1};
    const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
    return {at, at + 1 == newline ? newline + 1 : at + 1};
}

// Whether the statement text[from, to) has no key: no ":" before its first "{", or
// nothing before the ":". The key check refuses such a statement whatever the keys.
bool lacksKey(const std::string& text, std::size_t from, std::size_t to) {
    const std::string_view statement = std::string_view(text).substr(from, to - from);
    const std::size_t colon = statement.substr(0, statement.find('{')).find(':');
    return colon == std::string_view::npos || colon == 0;
}

// The statements of the compacted text as they are found, line by line: where each starts
// (offset, line). Cutting stops after a statement without a key (the key check refuses it
// and nothing after it is read), so that the tables stay within the size of the text.
class StatementStarts {
public:
    std::vector<std::pair<std::size_t, std::size_t>> starts;
    bool closed = false;  // the text ended with a ";"
    bool stopped = false;

    // Records the statements of the kept line text[from, kept) of line `line`; returns the
    // end of the text to keep (before the first statement without a key, once stopped).
    std::size_t add(const std::string& text, std::size_t from, std::size_t kept, std::size_t line) {
        if (from == kept) return kept;
        if (closed || starts.empty()) starts.emplace_back(from, line);
        closed = false;
        for (std::size_t at = text.find(';', from); at < kept; at = text.find(';', at + 1)) {
            if (lacksKey(text, starts.back().first, at)) {
                stopped = true;
                return at;
            }
            if (at + 1 < kept) starts.emplace_back(at + 1, line);
            else closed = true;
        }
        return kept;
    }
};

// Cuts the kept text into its statements (a final ";" gives no empty statement).
std::vector<Statement> cutStatements(std::string& text, const StatementStarts& found) {
    const auto& starts = found.starts;
    std::vector<Statement> statements;
    statements.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t from = starts[i].first;
        const std::size_t to = i + 1 < starts.size() ? starts[i + 1].first - 1
                               : found.closed        ? text.size() - 1
                                                     : text.size();
        // A single statement takes the text's storage.
        if (starts.size() == 1 && from == 0 && to == text.size()) {
            statements.push_back({std::move(text), starts[i].second});
        } else {
            statements.push_back({text.substr(from, to - from), starts[i].second});
        }
    }
    return statements;
}

}  // namespace

std::vector<Statement> readStatements(const std::string& path) {
    std::string text = readAll(path);
    // Line by line, the kept text compacted in place.
    StatementStarts found;
    std::size_t kept = 0;
    std::size_t line = 1;
    for (std::size_t begin = 0; begin < text.size() && !found.stopped; ++line) {
        const auto [end, next] = lineBounds(text, begin);
        const std::size_t before = kept;
        kept = found.add(text, before, keepLine(text, begin, end, kept), line);
        begin = next;
    }
    text.resize(kept);
    return cutStatements(text, found);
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
