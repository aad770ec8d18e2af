// --check: every problem of a hierarchy file or a group folder, read and never solved. The
// reader's problems come from input/Checker; here the hierarchy's own: positions, links,
// judgements, levels, weights, methods, and in a group the members and their files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/Checker.h"
#include "text/Scale.h"

// Every problem of the hierarchy file at `path`; `method` is the aggregation method given on
// the command line ("" for none). Sorted by position.
std::vector<Diagnostic> checkHierarchyFile(const std::string& path, const std::string& method,
                                           std::optional<Scale> scale = std::nullopt);

// Every problem of the group folder `folder` (ending in "/"): group.info, each member file,
// and how they fit together. Sorted by file and position.
std::vector<Diagnostic> checkGroupFolder(const std::string& folder, const std::string& method,
                                         std::optional<Scale> scale = std::nullopt);

// Sorts by file, line and column and drops repeated diagnostics.
void sortDiagnostics(std::vector<Diagnostic>& diagnostics);
