// Fuzzes the hierarchy reader, the load into a Hierarchy and the top-down solve.
#include <cstdint>

#include "fuzz_support.h"
#include "hierarchy/Hierarchy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = scratch() / "h.txt";
    writeFile(file, data, size);
    runQuietly([&] {
        Hierarchy h(file.string());
        h.load();
        TopDownResult result;
        solveTopDown(h, result);
    });
    return 0;
}
