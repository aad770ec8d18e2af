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
    PairsResult result = readPairs(in);
    if (!result.error) {
        std::ostringstream out;
        writeHierarchy(out, result.table);
        RunResult run;
        try {
            solvePairs(std::move(result.table), HierarchyOptions{}, run);
        } catch (const Failure&) {
        }
    }
    return 0;
}
