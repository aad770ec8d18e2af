// Statements: the reader shared by hierarchy files and group.info. A file is read whole,
// blanks, tabs and comments are dropped, lines are joined and the text is cut at ";" into
// statements "key:{value}", each with the line of the file where it starts.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/Failure.h"

// An input file as its readers take it: a named file, read by each reader that asks (none
// keeps a copy while the run solves), or a text read once and held, as standard input is
// (`-f -`). Copies share the held text.
class InputFile {
public:
    explicit InputFile(std::string path) : name_(std::move(path)) {}
    // The stream read whole under the name "-", up to its end; a NUL byte fails at its line
    // as in a named file.
    static InputFile standardInput(std::istream& in);
    const std::string& name() const { return name_; }
    // The held text, null for a named file.
    const std::string* held() const { return held_.get(); }

private:
    std::string name_;
    std::shared_ptr<const std::string> held_;
};

struct Statement {
    std::string text;      // "key:{value}" without blanks
    std::size_t line = 0;  // line of the file where the statement starts (from 1)
};

// Where a statement stands: a failure met while reading it is thrown located here. A reader
// that stops at the failure locates it at the line where its item is written (found from
// the statement's line on); --check, which reads on, at the statement's line.
struct StatementPlace {
    const std::string& file;
    std::size_t line = 0;  // where the statement starts (from 1); 0: the file as a whole
    std::string key;       // the statement's key once it is read, else ""
    bool atItem = true;    // locate at the line of the failure's item
    const InputFile* input = nullptr;  // where the item's line is searched (null: `file` read again)

    // Throws `failure` located here (where it is not located yet).
    [[noreturn]] void fail(Failure failure) const;
    // Throws the message "\nInput error! <what>: \n<item>\n\n" about `item`, located here.
    [[noreturn]] void inputError(const std::string& what, const std::string& item) const;
};

// The statements of the file at `path`, up to and including the first one that checkKeys
// would refuse with `keys` (any key when empty): the rest of the file is not read. A line
// ends at a newline, a carriage return, or both. A file that cannot be opened fails with
// "Problem opening file: <path>"; one that is not a regular file (after symbolic links:
// a directory, a FIFO, a device) or larger than memory fails with "Problem reading file:
// <path>" and the reason, without being opened. Those failures are located in the file
// `shown` (the file itself, or the folder of a group). A NUL byte fails the same way, at its
// line of the file, found before the rest of the file is read.
std::vector<Statement> readStatements(const InputFile& input, const std::vector<std::string>& keys = {},
                                      const std::string& shown = {});

// A place in a statement's text (blanks dropped) where a ";" between statements or a ","
// between items seems to be missing: a statement key right after the statement's braced
// value (";"), a group right after a group or an arc right after an intensity (",").
struct SeparatorGap {
    std::size_t at = 0;         // where the separator belongs (the next piece starts)
    std::size_t itemStart = 0;  // where the statement (";") or the item (",") that lacks it starts
    char separator = ';';
    std::string reason;         // "missing ';' after the name statement", ...
};
// Hands the gaps of the statement text[from, to) to `found` in order, in one pass that reads
// on as if each separator were there (after a missing ";" the next statement's text is read
// the same way), while `found` returns true; `keys`: the statement keys.
void forEachSeparatorGap(const std::string& text, std::size_t from, std::size_t to, const std::vector<std::string>& keys,
                         const std::function<bool(const SeparatorGap&)>& found);
// The text the gap's statement or item is found by in the file as written: a statement's key
// and ":"; an item from its start to a little past the gap, so that the place without the
// separator is the one found.
std::string gapContext(const std::string& text, const SeparatorGap& gap, std::size_t to);

// Where a missing separator stands in the file as written: the line and column where the
// statement or item that lacks it starts.
struct MissingSeparator {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string reason;
};
// The first place in the input where a separator seems to be missing. For the error line of a
// failed load: a missing separator makes some other check fail further on.
std::optional<MissingSeparator> findMissingSeparator(const InputFile& input, const std::vector<std::string>& keys);

// The line where `item` (as written, blanks dropped) first stands in the input, from the line
// `fromLine` on; `fromLine` when it is not found.
std::size_t lineOfItem(const InputFile& input, std::size_t fromLine, const std::string& item);

// Fails unless there are statements and each has a key (text before ":") from `keys`;
// `shown` names the input in the message about an empty one (and locates it), `path` is
// the file read, where a statement's failure is located.
void checkKeys(const std::vector<Statement>& statements, const std::vector<std::string>& keys,
               const std::string& shown, const std::string& path);
// The same for one statement (there is one).
void checkKey(const Statement& statement, const std::vector<std::string>& keys, const std::string& path);

// The braces of a statement: none, or a different number of "{" and "}", fail on standard
// error with the statement and its number (from 1), located at `at`.
void checkBraces(const std::string& statement, std::size_t number, const StatementPlace& at);

// Hands every statement, its braces checked, to `load` as (key, value, place) in file
// order; `place` is the statement's in `file`, under its key, where `load` locates its
// failures (at the line of their item).
void loadStatements(std::vector<Statement> statements, const InputFile& file,
                    const std::function<void(const std::string& key, std::string value, const StatementPlace& at)>& load);

// "key:{value}" -> (key, value): blanks deleted, the value's outer characters dropped; the
// value reuses the text's storage.
std::pair<std::string, std::string> splitStatement(std::string text);

