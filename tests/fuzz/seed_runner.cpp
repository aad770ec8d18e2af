// Runs a fuzz target's entry point on every file of a folder, its seed corpus. Linked with
// each target in every test build, so that a target which no longer compiles against the
// program, or a seed that now crashes one (under the sanitizers in the second build), fails
// the suite; the fuzzing itself is `make fuzz`, with clang and libFuzzer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: seed_runner FOLDER\n";
        return 2;
    }
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++count;
    }
    std::cout << count << " seeds run\n";
    return count > 0 ? 0 : 1;
}
