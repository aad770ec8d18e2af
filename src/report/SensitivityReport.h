// The sensitivity of a run (--sensitivity) in the table, CSV and HTML formats, and what
// those and the JSON renderer share (the JSON object is built in SensitivityJson). Each
// renderer writes nothing for a run without the option.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "hierarchy/RunResult.h"

// "exact" or "sweep".
const char* sensitivityMethodName(SensitivityMethod method);

// The swap nearest to the child's current weight (of two equally near, the lower); null for a
// child without swaps.
const RankSwap* nearestSwap(const ChildSensitivity& child);

// An alternative of a swap as "name (position)", or its own text where it has no other name
// (a group's alternatives are named by their names).
std::string sensitivityAlternative(const SensitivityResult& r, const std::string& vertex);

// A parent as "name (position)"; a parent without position ("criteria", "members") by name.
std::string sensitivityParent(const ParentSensitivity& parent);

// The lines on the parents not swept ("not swept: ..."): for their depth, and for the size
// of their sweeps. None when every parent was swept.
std::vector<std::string> sensitivityNotSwept(const SensitivityResult& r);

// Whether the parents were all left out as not sweepable: none has two or more children
// above the last level, none was left out for the size of its sweeps.
bool noSweepableParent(const SensitivityResult& r);

// The table format's "sensitivity" section: per parent an aligned table of its children,
// their swaps and its most critical changes; then the most critical over every parent.
void renderSensitivityTable(std::ostream& out, const RunResult& run);

// Whether the run has a sensitivity table: the option given and a parent swept.
bool hasSensitivityCsv(const RunResult& run);

// The sensitivity table of the CSV (--table sensitivity): a header, then rows of kind child,
// ranking, top, swap and critical_* (per parent) or overall_* (over every parent).
void renderSensitivityCsv(std::ostream& out, const RunResult& run);

// The HTML report's "Sensitivity" section: per parent, every child's stable intervals as bars
// on [0, 1] with its current weight and its thresholds marked, and the swaps as a table.
void renderSensitivityHtml(std::ostream& out, const RunResult& run);
