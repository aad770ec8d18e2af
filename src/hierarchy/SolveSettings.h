// The settings of a run's solves: what the command line asks of every hierarchy the run
// solves (the aggregation method of -a, --diagnose, --uncertainty) and how much of a solve
// the hierarchy keeps. A value of the run, handed to each solve; a hierarchy itself holds
// only what its file says.
#pragma once

#include <optional>
#include <string>

#include "flow/FlowDiagnose.h"
#include "flow/FlowUncertainty.h"
#include "text/Scale.h"

struct SolveSettings {
    // -a: the aggregation method that replaces a hierarchy's own; "" keeps the hierarchy's.
    std::string aggregation;
    DiagnoseOptions diagnose;        // --diagnose: each solved level flow diagnosed
    UncertaintyOptions uncertainty;  // --uncertainty: each solved level flow given its intervals
    // Whether Hierarchy::solveLevels enters the last level's weights in the hierarchy's
    // tables. The plain top-down run turns it off: it reports the last level's flow and
    // reads no table, which for a level of a million alternatives would cost several tables
    // of a million entries.
    bool lastLevelTables = true;
    // --scale: the scale of the judgements of every file a solve loads (a group's members),
    // replacing the file's own; none keeps each file's.
    std::optional<Scale> scale;
    // --explain: the top-down solve adds every parent's judgements solved alone and the last
    // level's potentials split by parent (TopDownResult::explain).
    bool explain = false;

    // The aggregation method a solve uses for a hierarchy whose own method is `own`.
    const std::string& aggregationOf(const std::string& own) const { return aggregation.empty() ? own : aggregation; }
};
