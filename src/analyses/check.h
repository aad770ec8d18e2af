// --check: every problem of a hierarchy file or a group folder, read and never solved (but for
// each parent's own judgements on 4 to 15 children, solved alone for their inconsistency
// index). The reader's problems come from input/Checker; here the hierarchy's own: positions,
// links, judgements, levels, weights, methods, and in a group the members and their files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/Checker.h"
#include "input/Statements.h"
#include "text/Scale.h"

// What the command line asks of the input besides the file.
struct CheckRequest {
    std::string method;        // the aggregation method given with -a, "" for none
    bool modelGiven = false;   // --abc or -d: the model is not the file's htype
    bool solved = true;        // false: a group's file that names no member, or one of weight 0:
                               // read but never solved, so what only its solve refuses is a warning
    std::optional<Scale> scale = std::nullopt;  // --scale: the judgements' scale over the file's
};

// Every problem of the hierarchy file `input`. Sorted by position.
std::vector<Diagnostic> checkHierarchyFile(const InputFile& input, const CheckRequest& request);

// Every problem of the group folder `folder` (ending in "/"): group.info, each member file,
// and how they fit together. Sorted by file and position.
std::vector<Diagnostic> checkGroupFolder(const std::string& folder, const CheckRequest& request);

// Sorts by file, line and column and drops repeated diagnostics.
void sortDiagnostics(std::vector<Diagnostic>& diagnostics);
