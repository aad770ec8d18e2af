// Fuzzes the CSV reader of pairwise comparisons and, for a table it accepts, the writer
// of the equivalent hierarchy file text and the hierarchy built from the table, solved.
#include <cstdint>
#include <sstream>
#include <string>

#include "analyses/pairs.h"
#include "input/PairsCsv.h"
#include "text/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    // A failure with a message is an ordinary outcome: a table refused, or one that solves to none.
    try {
        PairsTable table = readPairs(in, "fuzz.csv");
        std::ostringstream out;
        writeHierarchy(out, table);
        RunResult run;
        solvePairs(std::move(table), HierarchyOptions{}, run);
    } catch (const Failure&) {
    }
    return 0;
}
