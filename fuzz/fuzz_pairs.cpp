// Fuzzes the CSV reader of pairwise comparisons and, for a table it accepts, the writer
// of the equivalent hierarchy file text.
#include <cstdint>
#include <sstream>
#include <string>

#include "input/PairsCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const PairsResult result = readPairs(in);
    if (!result.error) {
        std::ostringstream out;
        writeHierarchy(out, result.table);
    }
    return 0;
}
