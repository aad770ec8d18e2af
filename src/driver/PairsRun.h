// A run from a table of comparisons (--pairs): the CSV read whole, then either its
// equivalent hierarchy file written (--to-hierarchy) or its hierarchy solved top-down.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "driver/Options.h"
#include "hierarchy/RunResult.h"
#include "input/Checker.h"

// "name:w,..." read into criterion -> weight (the last ":" of an entry parts name and
// weight; blanks around both dropped). Fails (Failure) on an entry without ":", an empty
// name, a name given twice or a weight that is not a number.
std::map<std::string, double> readCriteriaWeights(const std::string& list);

// Reads options.pairs and solves it into `result`, or with options.toHierarchy writes the
// hierarchy file (whole or not at all) and returns false: then there is nothing to render.
// A reader error fails with "korvan: FILE:LINE:COLUMN: error: MESSAGE" before anything is
// solved or written.
bool runPairs(const Options& options, RunResult& result);

// --check --pairs: every error of the table (as a run words it, the field as the column),
// then what the run would refuse in its options against the table (the criterion weights,
// the aggregation; no line); with neither, the warnings a run would print. An unreadable
// file fails as in a run.
std::vector<Diagnostic> checkPairsTable(const Options& options);
