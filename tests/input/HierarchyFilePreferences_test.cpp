// What the preferences section stores, and the errors that stop a load.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "input/HierarchyFile.h"
#include "input/reader_test_util.h"

namespace {

using MMap = std::multimap<std::string, std::string>;

// Levels 1 (1.1), 2 (2.1, 2.2) and 3 (3.1, 3.2); parents 1.1, 2.1 and 2.2.
const std::string parents =
    "name:{X};levels:{G,C,A};structure:{G:{g},C:{c1,c2},A:{a1,a2}};"
    "children:{1.1:{2.1,2.2},2.1:{3.1,3.2},2.2:{3.1,3.2}};";

// Wraps one list of preference groups into a whole file: the fixed sections before it define
// parents 1.1, 2.1 and 2.2, and the aggregation after it keeps a missing method from being the
// failure. `prefs` comes without its outer braces, which are added here.
std::string withPreferences(const std::string& prefs) {
    return parents + "preferences:{" + prefs + "};aggregation:{sum};";
}

}  // namespace

// The multimap sorts by parent, so groups written as 2.1, 1.1, 2.1 are expected as 1.1, 2.1, 2.1.
// Entries with equal keys keep the order they were inserted in, so the comparison also fixes the
// order of two groups of one parent.
TEST(LoadPreferences, StoresOneArcTextPerArcInWrittenOrder) {
    // A case holds whole statements, not just groups, so that one case can give the preferences
    // statement twice.
    struct Case { std::string statements; MMap expected; };
    const std::vector<Case> cases = {
        {"preferences:{1.1:{(2.1,2.2):2},2.1:{(3.1,3.2):1},2.2:{(3.2,3.1):2,(3.1,3.2):0.5}};",
         {{"1.1", "(2.1,2.2):2"}, {"2.1", "(3.1,3.2):1"}, {"2.2", "(3.2,3.1):2,(3.1,3.2):0.5"}}},
        // Two groups, or two statements, for one parent add both sets of arcs.
        {"preferences:{2.1:{(3.1,3.2):1},1.1:{(2.1,2.2):2},2.1:{(3.2,3.1):5},2.2:{(3.1,3.2):1}};",
         {{"1.1", "(2.1,2.2):2"}, {"2.1", "(3.1,3.2):1"}, {"2.1", "(3.2,3.1):5"}, {"2.2", "(3.1,3.2):1"}}},
        {"preferences:{1.1:{(2.1,2.2):2},2.1:{(3.1,3.2):1},2.2:{(3.1,3.2):1}};"
         "preferences:{2.1:{(3.2,3.1):7},1.1:{(2.2,2.1):3}};",
         {{"1.1", "(2.1,2.2):2"}, {"1.1", "(2.2,2.1):3"}, {"2.1", "(3.1,3.2):1"}, {"2.1", "(3.2,3.1):7"},
          {"2.2", "(3.1,3.2):1"}}},
        // Wider intensities: no arc is lost.
        {"preferences:{1.1:{(2.1,2.2):.5,(2.2,2.1):1e-3},2.1:{(3.1,3.2):+2},2.2:{(3.1,3.2):2.5E+2}};",
         {{"1.1", "(2.1,2.2):.5,(2.2,2.1):1e-3"}, {"2.1", "(3.1,3.2):+2"}, {"2.2", "(3.1,3.2):2.5E+2"}}},
    };
    for (const auto& c : cases) {
        TempFile file(parents + c.statements + "aggregation:{sum};");
        HierarchyFile reader{InputFile(file.path())};
        reader.load();
        EXPECT_EQ(reader.preferences(), c.expected) << c.statements;
    }
}

TEST(LoadPreferencesErrors, BadPreferencesStop) {
    // Builds the shape shared by the "Input error!" messages. The quoted item differs by fault: a
    // missing intensity quotes the whole group with its parent and braces, while a bad number or
    // arc quotes from the faulty arc to the end of its group, as in "(2.1,2.2):2x,(2.2,2.1):1".
    auto error = [](const std::string& what, const std::string& item) {
        return "\nInput error! " + what + ": \n" + item + "\n\n";
    };
    const std::string noIntensity = "Preference line has no flow intensity";
    const std::string notANumber = "Flow intensity is not a number";
    const std::string badArc = "Preference arc has no ':' or no ',' in its pair";
    // Valid arcs for the two other parents, so that a case using it is at fault in the group of
    // 1.1 alone. Without them the parents 2.1 and 2.2 would have no preferences, which is an error
    // of its own.
    const std::string rest = ",2.1:{(3.1,3.2):1},2.2:{(3.1,3.2):1}";
    // 1e999 is beyond the range of a double, and inf and nan are refused although C's number
    // parsing accepts such words. In the last case the doubled colon of the first arc brings the
    // colons up to the number of pairs, and the arc reported is the second, which has none.
    const std::vector<FileError> cases = {
        {"no intensity before a comma", withPreferences("1.1:{(2.1,2.2):,(2.2,2.1):2}" + rest), Stream::Out,
         error(noIntensity, "1.1:{(2.1,2.2):,(2.2,2.1):2}")},
        {"no intensity before a pair", withPreferences("1.1:{(2.1,2.2):(2.2,2.1):2}" + rest), Stream::Out,
         error(noIntensity, "1.1:{(2.1,2.2):(2.2,2.1):2}")},
        {"not a parent", withPreferences("3.1:{(2.1,2.2):1}"), Stream::Out,
         " '3.1' is not a parent: \n    Parents = {1.1,2.1,2.2}\n"},
        {"pairs not balanced", withPreferences("1.1:{(2.1,2.2:1}" + rest), Stream::Out,
         "  Pairs are not balanced in preferences:\n   1.1:(2.1,2.2:1\n"},
        {"missing colon", withPreferences("1.1:{(2.1,2.2)1}" + rest), Stream::Out,
         "  Missing ':' in preferences:\n   1.1:(2.1,2.2)1\n"},
        {"parent without arcs", withPreferences("1.1:{(2.1,2.2):1},2.1:{(3.1,3.2):1}"), Stream::Out,
         "  Parent '2.2'' has not defined preferences: \n    "},
        {"parent added after the preferences",
         parents + "preferences:{1.1:{(2.1,2.2):1}" + rest + "};children:{3.1:{4.1}};aggregation:{sum};",
         Stream::Out, "  Parent '3.1'' has not defined preferences: \n    "},
        {"intensity a fraction", withPreferences("1.1:{(2.1,2.2):1/3}" + rest), Stream::Out,
         error(notANumber, "(2.1,2.2):1/3")},
        {"intensity with letters", withPreferences("1.1:{(2.1,2.2):2x,(2.2,2.1):1}" + rest), Stream::Out,
         error(notANumber, "(2.1,2.2):2x,(2.2,2.1):1")},
        {"intensity empty", withPreferences("1.1:{(2.1,2.2):}" + rest), Stream::Out,
         error(notANumber, "(2.1,2.2):")},
        {"intensity overflows", withPreferences("1.1:{(2.1,2.2):1e999}" + rest), Stream::Out,
         error(notANumber, "(2.1,2.2):1e999")},
        {"intensity inf", withPreferences("1.1:{(2.2,2.1):1,(2.1,2.2):inf}" + rest), Stream::Out,
         error(notANumber, "(2.1,2.2):inf")},
        {"intensity nan", withPreferences("1.1:{(2.1,2.2):nan}" + rest), Stream::Out,
         error(notANumber, "(2.1,2.2):nan")},
        {"arc without comma in its pair", withPreferences("1.1:{(2.1):1}" + rest), Stream::Out,
         error(badArc, "(2.1):1")},
        {"arc without colon", withPreferences("1.1:{(2.1,2.2):1:5,(2.2,2.1)}" + rest), Stream::Out,
         error(badArc, "(2.2,2.1)")},
    };
    for (const auto& c : cases) expectLoadFails(c);
}
