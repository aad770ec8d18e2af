// A hierarchy built straight from a table of pairwise comparisons (input/PairsCsv), node
// for node and arc for arc the one that writeHierarchy writes as text, so that a table run
// with --pairs and its hierarchy file run with -f solve alike. The arcs are entered by
// vertex index; no hierarchy text is written or read. Without criteria, or with one, the
// levels are Goal and Items, the goal judging every item by the rows; with two or more
// criteria, Goal, Criteria and Items, the goal judging the criteria along a chain valued by
// options.criterionWeights (equal without them) and each criterion its rows' items.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "hierarchy/RunResult.h"
#include "input/PairsCsv.h"

// The analyses asked for besides the solve.
struct PairsAnalyses {
    DiagnoseOptions diagnose;        // --diagnose: each level flow diagnosed
    UncertaintyOptions uncertainty;  // --uncertainty: each level flow's intervals
    bool sensitivity = false;        // --sensitivity: sweeps of the goal's children (the criteria)
    std::string sensitivityParent;   // "" for every parent that has two or more children
    bool explain = false;            // --explain: every parent's judgements alone, the split by criterion
    std::optional<double> halfLife;  // --half-life (the weights already decayed), for the report
    bool predict = false;            // --predict: the match-ups below
    std::vector<MatchUp> matchUps;
    std::string predictFile;         // their file, named in messages
};

// The top-down solution of the table's hierarchy entered into `result` (model, name, levels,
// the node names by level with labelByName set, the closing summary, the table's warnings
// (tableWarnings) as lines "korvan: FILE:LINE: warning: MESSAGE"), with the analyses
// asked for. The table's rows are released once the arcs are built, before the solve.
// Diagnostics name the vertices by the names in the table and each judgement by its
// criterion (none without criteria), the pair as (first,second) and the intensity as written,
// led by the row's line with diagnose.enabled.
// --sensitivity fails (Failure, an option's) as for a hierarchy file where no parent fits:
// a table without two or more criteria has none.
// The table's ratings (analyses/ratings.h) go to result.table: the items' records; with a
// home column the home advantage, the ratings then fitted with it; with --predict the
// match-ups' predictions. Refused (Failure, "korvan: error: ..."): a home column or --predict
// with two or more criteria, or with rows merged by -a sum or average.
void solvePairs(PairsTable table, const HierarchyOptions& options, RunResult& result,
                const PairsAnalyses& analyses = {});

// What a run of the table refuses before its hierarchy is solved, for --check: the options
// against the table (checkHierarchyOptions), a home column or --predict (analyses.predict)
// with criteria or merged rows, and a home advantage its games do not tell apart from the
// ratings (its fit, one solve of the home signs). Fails as solvePairs does.
void checkPairsRun(const PairsTable& table, const HierarchyOptions& options, const PairsAnalyses& analyses);
