// A run from a table of comparisons (--pairs): the CSV read whole, then either its
// equivalent hierarchy file written (--to-hierarchy) or its hierarchy solved top-down.
#pragma once

#include <map>
#include <string>

#include "driver/Options.h"
#include "hierarchy/RunResult.h"

// "name:w,..." read into criterion -> weight (the last ":" of an entry parts name and
// weight; blanks around both dropped). Fails (Failure) on an entry without ":", an empty
// name, a name given twice or a weight that is not a number.
std::map<std::string, double> readCriteriaWeights(const std::string& list);

// Reads options.pairs and solves it into `result`, or with options.toHierarchy writes the
// hierarchy file (whole or not at all) and returns false: then there is nothing to render.
// A reader error fails with "korvan: FILE:LINE:COLUMN: error: MESSAGE" before anything is
// solved or written.
bool runPairs(const Options& options, RunResult& result);
