#include "input/Statements.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <cstring>
#include <new>
#include <stdexcept>
#include <fstream>
#include <string_view>

#include "input/SourceText.h"
#include "input/TextFile.h"
#include "text/Failure.h"
#include "text/strings.h"

void StatementPlace::fail(Failure failure) const {
    failure.locate(file, line, key);
    const ErrorSource& source = failure.source();
    if (atItem && line > 0 && !source.item.empty() && source.file == file && source.line == line) {
        const std::size_t itemLine = input != nullptr ? lineOfItem(*input, line, source.item)
                                                      : lineOfItem(InputFile(file), line, source.item);
        if (itemLine != line) failure.relocate(itemLine);
    }
    throw failure;
}

void StatementPlace::inputError(const std::string& what, const std::string& item) const {
    fail(Failure("\nInput error! " + what + ": \n" + item + "\n\n", Channel::out, item));
}

namespace {

// A NUL byte's failure, at its line of the file.
[[noreturn]] void failAtNul(const std::string& path, std::size_t nul) {
    StatementPlace{path, nul, "", false}.fail(
        Failure("Problem reading file: " + path + "\n  Line " + std::to_string(nul) + " holds a NUL byte.\n\n",
                Channel::out, path)
            .because("the line holds a NUL byte"));
}

// A UTF-8 byte-order mark opens the file, not its first key.
void blankByteOrderMark(std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.replace(0, 3, "   ");
}

// Reads the whole file; a regular file only, one that fits in memory and holds no NUL byte.
// A failure is located in the file `shown`, a NUL byte at its line of the file itself. A
// held text is copied (the readers compact their text in place).
std::string readAll(const InputFile& input, const std::string& shown) {
    if (input.held() != nullptr) return *input.held();
    const std::string& path = input.name();
    const StatementPlace wholeFile{shown, 0, "", false};
    std::size_t size = 0;
    const std::string reason = unreadableReason(path, size);
    if (reason == "cannot be opened") wholeFile.fail(Failure("Problem opening file: " + path + "\n\n").because("cannot open the file"));
    if (!reason.empty()) {
        wholeFile.fail(Failure("Problem reading file: " + path + "\n  The file " + reason + ".\n\n", Channel::out, path)
                           .because("the file " + reason));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) wholeFile.fail(Failure("Problem opening file: " + path + "\n\n").because("cannot open the file"));
    std::string text;
    // Not a failure caught: the allocator's own exceptions become the reader's message.
    try {
        if (const std::size_t nul = appendUntilNul(in, text, size)) failAtNul(path, nul);
    } catch (const std::bad_alloc&) {
        wholeFile.fail(Failure("Problem reading file: " + path + "\n  The file is too large to be held in memory.\n\n", Channel::out, path));
    } catch (const std::length_error&) {
        wholeFile.fail(Failure("Problem reading file: " + path + "\n  The file is too large to be held in memory.\n\n", Channel::out, path));
    }
    blankByteOrderMark(text);
    return text;
}

// The first `c` in text[from, to), or `to`.
std::size_t findIn(const std::string& text, char c, std::size_t from, std::size_t to) {
    const void* at = std::memchr(text.data() + from, c, to - from);
    return at == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
}

// Moves the characters of text[from, to) other than blanks and tabs to text[out...] and
// returns the new end of the kept text. Safe in place since out <= from. The stretches
// between blanks move whole; the next blank and the next tab are each searched for once.
std::size_t keepWithout(std::string& text, std::size_t from, std::size_t to, std::size_t out) {
    std::size_t blank = findIn(text, ' ', from, to);
    std::size_t tab = findIn(text, '\t', from, to);
    while (from < to) {
        const std::size_t end = std::min(blank, tab);
        if (out != from) std::memmove(&text[out], &text[from], end - from);
        out += end - from;
        from = end + 1;
        if (end == blank && from < to) blank = findIn(text, ' ', from, to);
        if (end == tab && from < to) tab = findIn(text, '\t', from, to);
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

// Whether the statement text[from, to) is one the key check refuses: no ":" before its first
// "{", nothing before the ":", or (when `keys` are given) a key not among them.
bool refusedKey(const std::string& text, std::size_t from, std::size_t to, const std::vector<std::string>& keys) {
    const std::string_view statement = std::string_view(text).substr(from, to - from);
    const std::size_t colon = statement.substr(0, statement.find('{')).find(':');
    if (colon == std::string_view::npos || colon == 0) return true;
    const std::string_view key = statement.substr(0, colon);
    return !keys.empty() && std::find(keys.begin(), keys.end(), key) == keys.end();
}

// Cuts the compacted text into statements as its lines are kept. Cutting stops after a
// statement the key check refuses (nothing after it is read), so that the statements stay
// within a small multiple of the text's size whatever the text.
class StatementCutter {
public:
    explicit StatementCutter(const std::vector<std::string>& keys) : keys_(keys) {}

    bool stopped() const { return stopped_; }
    void reserve(std::size_t count) { statements_.reserve(count); }

    // Takes the kept line text[from, kept) of line `line`; returns the end of the text to
    // keep (the end of a refused statement, once stopped).
    std::size_t add(const std::string& text, std::size_t from, std::size_t kept, std::size_t line) {
        if (from == kept) return kept;
        if (!open_) {
            start_ = {from, line};
            open_ = true;
        }
        for (std::size_t at = findIn(text, ';', from, kept); at < kept; at = findIn(text, ';', at + 1, kept)) {
            if (refusedKey(text, start_.first, at, keys_)) {
                stopped_ = true;
                return at;
            }
            statements_.push_back({text.substr(start_.first, at - start_.first), start_.second});
            start_ = {at + 1, line};
            open_ = at + 1 < kept;
        }
        return kept;
    }

    // The statements, the last one taken from text[..., end) when open.
    std::vector<Statement> finish(std::string& text, std::size_t end) {
        if (!open_ && !stopped_) return std::move(statements_);
        if (statements_.empty() && start_.first == 0) {
            text.resize(end);
            statements_.push_back({std::move(text), start_.second});  // the text's storage
        } else {
            statements_.push_back({text.substr(start_.first, end - start_.first), start_.second});
        }
        return std::move(statements_);
    }

private:
    const std::vector<std::string>& keys_;
    std::vector<Statement> statements_;
    std::pair<std::size_t, std::size_t> start_{0, 1};  // the open statement: offset, line
    bool open_ = false;
    bool stopped_ = false;
};

// Where each line's kept text starts in the compacted text: (offset, line), ascending.
using LineStarts = std::vector<std::pair<std::size_t, std::size_t>>;

// The line of the kept character at `offset`.
std::size_t lineAt(const LineStarts& starts, std::size_t offset) {
    auto after = std::upper_bound(starts.begin(), starts.end(), std::make_pair(offset, std::size_t(-1)));
    return after == starts.begin() ? 1 : std::prev(after)->second;
}

// The file's text with blanks and comments dropped, and where each line's kept text starts:
// what the error line's searches read again once a load failed.
std::string keptText(const InputFile& input, LineStarts& starts) {
    std::string text = readAll(input, "");
    std::size_t kept = 0;
    std::size_t line = 1;
    for (std::size_t begin = 0; begin < text.size(); ++line) {
        const auto [end, next] = lineBounds(text, begin);
        const std::size_t before = kept;
        kept = keepLine(text, begin, end, kept);
        if (kept > before) starts.emplace_back(before, line);
        begin = next;
    }
    text.resize(kept);
    return text;
}

// The first ':' in text[from, to), or `to`: a search that stays inside its statement, so the
// statements' searches together read the text once.
std::size_t colonOrEnd(const std::string& text, std::size_t from, std::size_t to) {
    const auto begin = text.begin() + static_cast<std::ptrdiff_t>(from);
    return from + static_cast<std::size_t>(std::find(begin, text.begin() + static_cast<std::ptrdiff_t>(to), ':') - begin);
}

}  // namespace

InputFile InputFile::standardInput(std::istream& in) {
    InputFile input("-");
    std::string text;
    if (const std::size_t nul = appendUntilNul(in, text)) failAtNul("-", nul);
    blankByteOrderMark(text);
    input.held_ = std::make_shared<const std::string>(std::move(text));
    return input;
}

std::vector<Statement> readStatements(const InputFile& input, const std::vector<std::string>& keys,
                                      const std::string& shown) {
    std::string text = readAll(input, shown);
    // Line by line, the kept text compacted in place.
    StatementCutter cutter(keys);
    // Room for every statement at once, unless the separators are so dense that most
    // statements must be refused (a reserve would then dwarf the text).
    const std::size_t separators = countOf(text, ';');
    if (separators <= text.size() / 8) cutter.reserve(separators + 1);
    std::size_t kept = 0;
    std::size_t line = 1;
    for (std::size_t begin = 0; begin < text.size() && !cutter.stopped(); ++line) {
        const auto [end, next] = lineBounds(text, begin);
        const std::size_t before = kept;
        kept = cutter.add(text, before, keepLine(text, begin, end, kept), line);
        begin = next;
    }
    return cutter.finish(text, kept);
}

void forEachSeparatorGap(const std::string& text, std::size_t from, std::size_t to, const std::vector<std::string>& keys,
                         const std::function<bool(const SeparatorGap&)>& found) {
    for (bool nextStatement = true; nextStatement && from < to;) {
        nextStatement = false;
        const std::string key = text.substr(from, colonOrEnd(text, from, to) - from);
        int depth = 0;
        std::size_t item = from;  // where the current group of the statement's value starts
        for (std::size_t i = from; i < to; ++i) {
            const char c = text[i];
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            if ((c == '{' || c == ',') && depth == 1) item = i + 1;
            if (c == '}' && depth == 0 && i + 1 < to) {
                const std::string rest = text.substr(i + 1, colonOrEnd(text, i + 1, to) - i - 1);
                if (std::find(keys.begin(), keys.end(), rest) == keys.end()) return;
                if (!found(SeparatorGap{i + 1, from, ';', "missing ';' after the " + key + " statement"})) return;
                from = i + 1;
                nextStatement = true;
                break;
            }
            const bool groupAfterGroup = c == '}' && depth >= 1 && i + 1 < to && text[i + 1] != ',' &&
                                        text[i + 1] != '}' && text[i + 1] != ':';
            const bool arcAfterArc = c == '(' && i > from && std::isdigit(static_cast<unsigned char>(text[i - 1]));
            if (!groupAfterGroup && !arcAfterArc) continue;
            const std::size_t at = groupAfterGroup ? i + 1 : i;
            // The arc that lacks it starts at its "(" (within the group).
            const std::size_t open = text.rfind('(', i - 1);
            const std::size_t start = groupAfterGroup || open == std::string::npos || open < item ? item : open;
            if (!found(SeparatorGap{at, start, ',', "missing ',' in the " + key + " statement before '" +
                                                        text.substr(at, std::min<std::size_t>(12, to - at)) + "'"})) {
                return;
            }
            if (groupAfterGroup) item = at;
        }
    }
}

std::string gapContext(const std::string& text, const SeparatorGap& gap, std::size_t to) {
    // A statement by its key; an item by its text up to the gap and past it.
    const std::size_t end = gap.separator == ';' ? colonOrEnd(text, gap.itemStart, to) + 1 : gap.at + 4;
    return text.substr(gap.itemStart, std::min(to, end) - gap.itemStart);
}

std::optional<MissingSeparator> findMissingSeparator(const InputFile& input, const std::vector<std::string>& keys) {
    LineStarts starts;
    const std::string text = keptText(input, starts);
    std::optional<MissingSeparator> first;
    for (std::size_t from = 0; from < text.size() && !first;) {
        const std::size_t to = std::min(text.find(';', from), text.size());
        forEachSeparatorGap(text, from, to, keys, [&](const SeparatorGap& gap) {
            const auto [line, column] = SourceText(input).locate(lineAt(starts, gap.itemStart), gapContext(text, gap, to));
            first = MissingSeparator{line, column, gap.reason};
            return false;
        });
        from = to + 1;
    }
    return first;
}

std::size_t lineOfItem(const InputFile& input, std::size_t fromLine, const std::string& item) {
    if (item.empty()) return fromLine;
    LineStarts starts;
    const std::string text = keptText(input, starts);
    std::size_t from = 0;
    for (const auto& [offset, line] : starts) {
        if (line >= fromLine) {
            from = offset;
            break;
        }
    }
    const std::size_t at = text.find(item, from);
    return at == std::string::npos ? fromLine : lineAt(starts, at);
}

void checkKeys(const std::vector<Statement>& statements, const std::vector<std::string>& keys,
               const std::string& shown, const std::string& path) {
    if (statements.empty()) {
        StatementPlace{shown, 0, "", false}.fail(
            Failure("\nInput file error!\n  It seems that " + shown + " is empty.\n"
                    "  May be you forgot '-m' or '--members' option on the command line.\n\n")
                .because("the file holds no statement"));
    }
    for (const Statement& statement : statements) checkKey(statement, keys, path);
}

void checkKey(const Statement& statement, const std::vector<std::string>& keys, const std::string& path) {
    const StatementPlace at{path, statement.line, "", false};
    const std::string head = statement.text.substr(0, statement.text.find('{'));
    if (head.find(':') == std::string::npos) {
        at.fail(Failure(" Missing  ':' after '" + head + "' in line:\n   -" + statement.text + "\n")
                    .because("missing ':' after '" + head + "'"));
    }
    const std::string key = head.substr(0, head.size() - 1);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        at.fail(Failure("\n Termin     ---" + key + "---   in input file is not correct.\n\n Should be one of:\n   " +
                        sjoin(keys, ',') + "\n\n")
                    .because("unknown key '" + key + "'"));
    }
}

void loadStatements(std::vector<Statement> statements, const InputFile& file,
                    const std::function<void(const std::string& key, std::string value, const StatementPlace& at)>& load) {
    for (std::size_t i = 0; i < statements.size(); ++i) {
        StatementPlace at{file.name(), statements[i].line, "", true, &file};
        checkBraces(statements[i].text, i + 1, at);
        auto [key, value] = splitStatement(std::move(statements[i].text));
        at.key = std::move(key);
        load(at.key, std::move(value), at);
    }
}

void checkBraces(const std::string& statement, std::size_t number, const StatementPlace& at) {
    const std::size_t open = countOf(statement, '{');
    const std::size_t close = countOf(statement, '}');
    if (open == close && open > 0) return;
    const char* problem = open != close ? " Parentheses '{}' are not balanced." : " Parentheses '{}' should be present";
    at.fail(Failure("\n" + std::string(problem) + " in\n   line " + std::to_string(number) + " -->  " + statement + "\n\n",
                    Channel::err)
                .because(open != close ? "unbalanced braces '{}' in the statement" : "the statement has no braces '{}'"));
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
