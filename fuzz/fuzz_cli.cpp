// Fuzzes the command line: the bytes, cut at NUL bytes, are the words after the
// program name, run through the driver against a small valid hierarchy file.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/Run.h"
#include "fuzz_support.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = false;
    if (!prepared) {
        std::ofstream(scratch() / "h.txt")
            << "name:{C};base:{2};levels:{G,A};structure:{G:{g},A:{x,y,z}};children:{1.1:{2.1,2.2,2.3}};"
               "weight:{1.1:1};preferences:{1.1:{(2.1,2.2):1,(2.2,2.3):2}};aggregation:{sum};htype:{top-down};";
        prepared = true;
    }
    std::vector<std::string> words{"korvan"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty()) words.push_back(word);
    // Only the files of the scratch folder: a path elsewhere (a device, a huge file) is
    // not what this target explores.
    for (const auto& w : words) {
        if (w.find('/') != std::string::npos) return 0;
    }
    runWordsInScratch(std::move(words));
    return 0;
}
