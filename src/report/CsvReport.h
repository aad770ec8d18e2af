// The CSV format: one rectangular table per document (--table), quoted as RFC 4180 asks, so
// spreadsheets and scripts read it whole without options. The weights table (the default) has
// one row per (analysis, step, level, component, node); the diagnostics, sensitivity,
// uncertainty (propagated draws) and explain tables are documents of their own. A node's position "L.k"
// is written as two integer columns, level and place: as one field a reader would take
// "2.10" for the number 2.1.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "hierarchy/RunResult.h"

// The tables --table chooses from, the default first.
const std::vector<std::string>& csvTables();

// Whether the run makes `table` (diagnostics need --diagnose, sensitivity --sensitivity,
// uncertainty --uncertainty's propagated draws of a top-down run, explain --explain).
bool makesCsvTable(const RunResult& run, const std::string& table);

// What makes `table`, for the error of a run that does not: "--diagnose" and so on.
std::string csvTableNeeds(const std::string& table);

// Writes the run's `table`, one of csvTables(), which makesCsvTable() holds for.
void renderCsv(std::ostream& out, const RunResult& run, const std::string& table);

// A position "L.k" (whole numbers) as the two fields "L,k"; two empty fields for anything else
// (a member's or a table's name, which the name column holds).
std::string csvPosition(const std::string& position);

// A CSV field: quoted (with inner quotes doubled) when it holds a comma, a quote or a line end.
std::string csvField(const std::string& text);
