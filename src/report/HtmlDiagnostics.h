// The diagnostics section of the HTML report (--format html --diagnose): per diagnosed
// component of every flow, its worst judgements as a table (the pair, its value and residual,
// what the others imply, the index once revised, the judgements as written), its reversals
// and its strongest intransitive cycle; a group's members by agreement.
#pragma once

#include <iosfwd>

#include "hierarchy/RunResult.h"

// Writes nothing when the run holds no diagnostics.
void renderHtmlDiagnostics(std::ostream& out, const RunResult& run);
