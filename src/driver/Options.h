// The command line: korvan's options declared and read into one value.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

struct Options {
    std::string file;       // -f: the hierarchy file, or with -m the group folder
    std::string method;     // -a: aggregation method overriding the file's ("" for none)
    std::string root;       // -r: root position of a restriction
    bool print = false;     // --print: print the loaded hierarchy and stop
    bool abc = false;       // --abc: aggregation by criteria
    bool members = false;   // -m: group aggregation
    bool dual = false;      // -d: dual hierarchy
    bool check = false;     // --check: report every problem of the input, solve nothing
};

// Reads the command line into `options`. Answers the requests that end the run here (the
// no-argument hint, help, version) and the faults (an unknown option, a missing value, no
// file) on `out` and returns their exit status; nothing when the run goes on.
std::optional<int> parseOptions(int argc, char** argv, Options& options, std::ostream& out);
