// The text form of --check: one diagnostic a line, "FILE:LINE:COLUMN: error|warning:
// MESSAGE", in the order given, then a count line ("2 errors, 1 warning").
#pragma once

#include <iosfwd>
#include <vector>

#include "input/Checker.h"

void renderDiagnostics(std::ostream& out, const std::vector<Diagnostic>& diagnostics);

// Whether any diagnostic is an error (the exit status of --check).
bool hasErrors(const std::vector<Diagnostic>& diagnostics);
