// Fuzzes the group description reader and the group aggregation: the bytes are
// "group.info" of a folder that also holds two small valid member files.
#include <cstdint>

#include "analyses/group.h"
#include "fuzz_support.h"
#include "hierarchy/Hierarchy.h"

namespace {

const char* member(const std::string& name) {
    static std::string text;
    text = "name:{" + name +
           "};base:{2};levels:{G,A};structure:{G:{g},A:{ann,bob}};children:{1.1:{2.1,2.2}};"
           "weight:{1.1:1};preferences:{1.1:{(2.1,2.2):1}};aggregation:{sum};htype:{top-down};";
    return text.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = scratch() / "group";
    static bool prepared = false;
    if (!prepared) {
        std::filesystem::create_directories(dir);
        for (const std::string name : {"ann", "bob"}) {
            std::ofstream(dir / (name + ".txt")) << member(name);
        }
        prepared = true;
    }
    writeFile(dir / "group.info", data, size);
    runQuietly([&] {
        GroupInfo info(dir.string() + "/");
        RunResult result;
        loadGroup(info, result);
        solveGroup(info, SolveSettings{}, result.group);
    });
    return 0;
}
