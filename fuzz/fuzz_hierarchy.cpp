// Fuzzes the hierarchy reader, the load into a Hierarchy and the top-down solve, and the
// checker (--check) on the same input.
#include <cstdint>

#include "analyses/check.h"
#include "fuzz_support.h"
#include "hierarchy/Hierarchy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = scratch() / "h.txt";
    writeFile(file, data, size);
    runQuietly([&] { checkHierarchyFile(InputFile(file.string()), CheckRequest{}); });
    runQuietly([&] {
        Hierarchy h(file.string());
        h.load();
        TopDownResult result;
        solveTopDown(h, SolveSettings{}, result);
    });
    return 0;
}
