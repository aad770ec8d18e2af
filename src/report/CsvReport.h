// The CSV format: one row per (analysis, step, level, component, node) under a header row,
// quoted as RFC 4180 asks, for spreadsheets and scripts.
#pragma once

#include <iosfwd>
#include <string>

#include "hierarchy/RunResult.h"

void renderCsv(std::ostream& out, const RunResult& run);

// A CSV field: quoted (with inner quotes doubled) when it holds a comma, a quote or a line end.
std::string csvField(const std::string& text);
