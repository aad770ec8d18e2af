// The command line: korvan's options declared and read into one value.
#pragma once

#include "text/Scale.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "flow/FlowDiagnose.h"
#include "flow/FlowUncertainty.h"

struct Options {
    std::string file;       // -f: the hierarchy file, or with -m the group folder
    std::string method;     // -a: aggregation method overriding the file's ("" for none)
    std::string root;       // -r: root position of a restriction
    bool print = false;     // --print: print the loaded hierarchy and stop
    bool abc = false;       // --abc: aggregation by criteria
    bool members = false;   // -m: group aggregation
    bool dual = false;      // -d: dual hierarchy
    std::string format = "text";  // --format: text, table, csv or json
    std::string table = "weights";  // --table: the CSV table to write
    std::string output;     // -o: the file to write the output to ("" for standard output), or with
                            // --format csv a folder "DIR/" to write every table to, DIR/NAME.csv

    bool sensitivity = false;       // --sensitivity: weight sweeps after the solution
    std::string sensitivityParent;  // --sensitivity POS|NAME: one parent ("" for every one)
    bool check = false;     // --check: report every problem of the input, solve nothing
    DiagnoseOptions diagnose;  // --diagnose[=K]: why the judgements disagree, K worst per component
    UncertaintyOptions uncertainty;  // --uncertainty[=LEVEL], --draws N, --seed S
    bool explain = false;   // --explain: each parent's judgements alone, the last level split by parent
    std::string pairs;      // --pairs: a CSV table of comparisons (then `file` names it too)
    std::string toHierarchy;      // --to-hierarchy: write the table's hierarchy file and stop
    std::string criteriaWeights;  // --criteria-weights: "name:w,..." as given
    std::optional<Scale> scale;   // --scale: the judgements' scale, replacing each file's
    std::optional<double> halfLife;  // --half-life DAYS: rows weighted down by age (> 0)
    std::string predict;          // --predict: a CSV file of match-ups to predict
    char delimiter = 0;           // --delimiter: ',', ';' or '\t'; 0: found on each file's header
};

// Whether -o names a folder ("DIR/"), to which --format csv writes every table the run makes.
bool writesTablesFolder(const Options& options);

// The output formats --format accepts.
const std::vector<std::string>& outputFormats();

// Reads the command line into `options`. Answers the requests that end the run here (the
// no-argument hint, help, version) on `reply`, and the faults (an unknown option, a missing
// value, no file) with their error line on `err`, preceded on `reply` by the text report's
// message unless the words ask for a document format (table, csv, json, html); returns their
// exit status; nothing when the run goes on.
std::optional<int> parseOptions(int argc, char** argv, Options& options, std::ostream& reply, std::ostream& err);
