// Sensitivity analysis (--sensitivity): how far one weight can move before the ranking of the
// last level changes. For a parent's children (a group's members, the criteria of an
// aggregation by criteria) each weight is swept over [0, 1], its siblings rescaled in
// proportion; the result holds the swaps, the stable intervals and the critical changes.
#pragma once

#include <cstddef>
#include <string>

#include "hierarchy/Hierarchy.h"
#include "hierarchy/RunResult.h"
#include "input/GroupInfo.h"

// Swaps kept per child and side in the report.
constexpr std::size_t kReportedSwaps = 10;

// When every parent is swept, only those whose children lie at most this many levels above
// the last: a sweep evaluates every level below the children at each sampled weight, so the
// sweeps of all parents of a deep hierarchy would grow with the square of its depth. The
// others are counted in the result as not swept; a parent named by --sensitivity is swept
// at any depth.
constexpr int kSweptLevels = 100;

// A parent's sweeps hold the potentials of every level below the first as a function of each
// of the level's parents' weights (its vertices times its parents with judgements) and
// evaluate the last level's vertices once per child: a parent whose sweeps would hold and
// evaluate more than this many numbers in all is not swept, named by --sensitivity or not
// (counted in the result), so that the analysis stays within a few hundred MB and seconds.
constexpr std::size_t kSweptNumbers = std::size_t{1} << 22;

// Fails unless `target` ("" for every parent) names a parent of `h` by position or unique
// node name that has two or more children on a level above the last; the failure names the
// --sensitivity option as its source.
void checkSensitivityTarget(const Hierarchy& h, const std::string& target);

// The sweeps of a solved hierarchy (first level normalised) into `result`: of its parents
// (`model` topDown), of the restriction at `root` (restriction), or of the criteria's
// weights (criteria). `limit` swaps are kept per child and side (0: all). `settings` are the
// run's: their aggregation method, and how the criteria's restrictions are solved.
void analyseSensitivity(const Hierarchy& h, const SolveSettings& settings, Model model, const std::string& root,
                        const std::string& target, std::size_t limit, SensitivityResult& result);

// The sweeps of the members' weights of a group (the last aggregation's weights).
void analyseGroupSensitivity(const GroupInfo& info, const std::string& override, std::optional<Scale> scale,
                             const GroupResult& group,
                             std::size_t limit, SensitivityResult& result);
