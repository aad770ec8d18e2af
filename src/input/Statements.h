// Statements: the reader shared by hierarchy files and group.info. A file is read whole,
// blanks, tabs and comments are dropped, lines are joined and the text is cut at ";" into
// statements "key:{value}", each with the line of the file where it starts.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/Failure.h"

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
std::vector<Statement> readStatements(const std::string& path, const std::vector<std::string>& keys = {},
                                      const std::string& shown = {});

// The first place in the file at `path` where a ";" between statements or a "," between
// items seems to be missing (`keys`: the statement keys), as (line, reason). For the error
// line of a failed load: a missing separator makes some other check fail further on.
std::optional<std::pair<std::size_t, std::string>> findMissingSeparator(const std::string& path,
                                                                        const std::vector<std::string>& keys);

// The line where `item` (as written, blanks dropped) first stands in the file at `path`, from
// the line `fromLine` on; `fromLine` when it is not found.
std::size_t lineOfItem(const std::string& path, std::size_t fromLine, const std::string& item);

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
void loadStatements(std::vector<Statement> statements, const std::string& file,
                    const std::function<void(const std::string& key, std::string value, const StatementPlace& at)>& load);

// "key:{value}" -> (key, value): blanks deleted, the value's outer characters dropped; the
// value reuses the text's storage.
std::pair<std::string, std::string> splitStatement(std::string text);

