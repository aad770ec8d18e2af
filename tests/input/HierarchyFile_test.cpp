// What the section readers hand over, the errors of section order and of unreadable
// numbers and groups, and where each failure is located.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/Checker.h"
#include "input/HierarchyFile.h"
#include "text/FailureLog.h"
#include "input/reader_test_util.h"

namespace {

using MMap = std::multimap<std::string, std::string>;
using Weights = std::map<std::string, double>;

const std::string carFile =
    "# car choice, one decision maker\n"
    "name: {Car};\n"
    "base: {2};\n"
    "levels: {Goal, Criteria, Cars};\n"
    "structure: {Goal:{G}, Criteria:{Price, Comfort}, Cars:{A, B, C}};\n"
    "children: {1.1:{2.1, 2.2}, 2.1:{3.1, 3.2, 3.3}, 2.2:{3.1, 3.2, 3.3}};\n"
    "weight: {1.1:1};\n"
    "flownorm: {2.1:2};\n"
    "preferences: {1.1:{(2.1,2.2):2}, 2.1:{(3.1,3.2):1, (3.2,3.3):3, (3.1,3.3):4},\n"
    "              2.2:{(3.2,3.1):2, (3.3,3.2):0.5}};\n"
    "aggregation: {sum};\n"
    "htype: {top-down};\n";

// Loads `content` quietly and returns the reader.
HierarchyFile loaded(const std::string& content) {
    // The temporary file belongs to this function, while the reader is returned and queried later,
    // so its getters have to answer from what load() stored. A failure thrown by load() passes
    // through to the calling test.
    TempFile file(content);
    HierarchyFile reader{InputFile(file.path())};
    reader.load();
    return reader;
}

}  // namespace

TEST(SectionLoaders, StoreEverySectionOfTheCarFile) {
    const HierarchyFile r = loaded(carFile);
    EXPECT_EQ(r.name(), "Car");
    // The base is handed over as the text written in the file, although load() checks that it is a
    // number.
    EXPECT_EQ(r.base(), "2");
    EXPECT_EQ(r.levels(), (std::vector<std::string>{"Goal", "Criteria", "Cars"}));
    EXPECT_EQ(r.structure(), (NameGroups{{"Goal", {"G"}}, {"Criteria", {"Price", "Comfort"}}, {"Cars", {"A", "B", "C"}}}));
    EXPECT_EQ(r.children(), (NameGroups{{"1.1", {"2.1", "2.2"}}, {"2.1", {"3.1", "3.2", "3.3"}}, {"2.2", {"3.1", "3.2", "3.3"}}}));
    EXPECT_EQ(r.initialWeights(), (Weights{{"1.1", 1}}));
    // The children section gives each parent a flow norm of 0, and flownorm then overwrites the
    // ones it names. Only 2.1 is named here, so 1.1 and 2.2 keep their 0.
    EXPECT_EQ(r.flowNorms(), (Weights{{"1.1", 0}, {"2.1", 2}, {"2.2", 0}}));
    // All arcs of one group form a single string, with blanks and the line break between them
    // removed; splitting it into arcs is left to whoever reads it.
    EXPECT_EQ(r.preferences(), (MMap{{"1.1", "(2.1,2.2):2"}, {"2.1", "(3.1,3.2):1,(3.2,3.3):3,(3.1,3.3):4"},
                                    {"2.2", "(3.2,3.1):2,(3.3,3.2):0.5"}}));
    EXPECT_EQ(r.aggregation(), "sum");
    EXPECT_EQ(r.htype(), "top-down");
    // Each section knows the line where its statement starts.
    EXPECT_EQ(r.sectionLine("name"), 2u);
    EXPECT_EQ(r.sectionLine("preferences"), 9u);
    EXPECT_EQ(r.sectionLine("htype"), 12u);
    // A key with no statement in the file answers 0, which no real line can have since lines count
    // from 1.
    EXPECT_EQ(r.sectionLine("members"), 0u);
}

// The statements of a list add to the ones before them (a repeated statement of any other
// key, or a repeated entry, is refused: see SectionFailures).
TEST(SectionLoaders, RepeatedListSectionsAdd) {
    // The order of the statements matters: flownorm sets 1.1 to 3 between the two children
    // statements, so that the second one can be seen to reset it. With flownorm last, 1.1 would
    // keep its 3.
    const HierarchyFile r = loaded(
        "name:{B};base:{1.5};"
        "levels:{L1,L2};levels:{L3};"
        "structure:{L2:{x},L1:{g}};structure:{L1:{h},L2:{y}};"
        "children:{1.1:{2.1}};flownorm:{1.1:3};children:{1.1:{2.2},2.1:{3.1}};"
        "weight:{1.1:0.1};weight:{2.1:4};"
        "aggregation:{sum};htype:{Dual};");
    EXPECT_EQ(r.name(), "B");
    EXPECT_EQ(r.base(), "1.5");
    EXPECT_EQ(r.levels(), (std::vector<std::string>{"L1", "L2", "L3"}));
    // Equal keys keep file order across statements.
    EXPECT_EQ(r.structure(), (NameGroups{{"L1", {"g", "h"}}, {"L2", {"x", "y"}}}));
    // The children 2.1 and 2.2 come from two statements and end up in one list under 1.1, the
    // earlier statement's first.
    EXPECT_EQ(r.children(), (NameGroups{{"1.1", {"2.1", "2.2"}}, {"2.1", {"3.1"}}}));
    // A later "children" statement resets its parents' flow norms to 0.
    EXPECT_EQ(r.flowNorms(), (Weights{{"1.1", 0}, {"2.1", 0}}));
    // Weights are read in single precision.
    EXPECT_EQ(r.initialWeights(), (Weights{{"1.1", static_cast<double>(0.1f)}, {"2.1", 4}}));
    EXPECT_EQ(r.aggregation(), "sum");
    EXPECT_EQ(r.htype(), "Dual");
}

TEST(SectionLoaders, BracesOfTheAggregationValueAreDropped) {
    // The outer pair of braces delimits the statement and the inner pair is part of its value,
    // which is stored bare. The file also shows that an aggregation alone is enough to load: name
    // is required only once a section that depends on it appears.
    EXPECT_EQ(loaded("aggregation:{{average}};").aggregation(), "average");
}

TEST(SectionLoaders, NumbersAcceptedAsWhole) {
    // Covers a leading sign, a missing integer part, an exponent in either case and a trailing
    // point. The structure has a single item, yet weights for 1.2, 1.3 and 1.4 load as well: at
    // this stage a weight's position is not compared with the structure.
    const HierarchyFile r = loaded(
        "name:{X};base:{.5e1};levels:{A};structure:{A:{a}};children:{1.1:{2.1}};"
        "weight:{1.1:+2,1.2:.5,1.3:1e-3,1.4:3.};flownorm:{1.1:2.5E+2};aggregation:{sum};");
    EXPECT_EQ(r.base(), ".5e1");
    // The comparison is exact, so 1e-3 needs the detour through float: the nearest float, widened
    // to double, differs from the double 1e-3. The values 2, 0.5 and 3 are exact in both types and
    // need no cast.
    EXPECT_EQ(r.initialWeights(), (Weights{{"1.1", 2}, {"1.2", 0.5}, {"1.3", static_cast<double>(1e-3f)}, {"1.4", 3}}));
    EXPECT_EQ(r.flowNorms(), (Weights{{"1.1", 250}}));
}

TEST(SectionLoaders, GroupFileKeysAreIgnored) {
    // The plain file is the yardstick. The mixed one puts a foreign key even before name, and
    // these keys must neither stop the load nor change a value, whereas an unknown key such as
    // "weights" does stop it.
    const HierarchyFile plain = loaded("name:{X};aggregation:{sum};");
    const HierarchyFile mixed = loaded("members:{a,b};name:{X};gtype:{g};interface:{i};method:{m};aggregation:{sum};");
    EXPECT_EQ(mixed.name(), plain.name());
    EXPECT_EQ(mixed.aggregation(), plain.aggregation());
}

TEST(SectionOrderErrors, ASectionBeforeTheOneItNeedsStops) {
    // Each prefix extends the one before by the next section in order, so a case can stop exactly
    // one section short of what its last statement needs.
    const std::string named = "name:{X};";
    const std::string levels = named + "levels:{A,B};";
    const std::string structured = levels + "structure:{A:{a},B:{b1,b2}};";
    // In the first case name is present but comes too late: position counts, not mere presence.
    // The cases that stop at a misplaced section also lack an aggregation, yet report the order,
    // because that is noticed at the statement itself. A missing aggregation is known only at the
    // end of the file, hence the otherwise complete last case.
    const std::vector<FileError> cases = {
        {"levels before name", "levels:{A};name:{X};aggregation:{sum};", Stream::Out,
         "name should be loaded before levels. Quiting!\n"},
        {"structure before levels", named + "structure:{A:{a}};", Stream::Out, "\n  Levels are not loaded. \n"},
        {"children before structure", levels + "children:{1.1:{2.1}};", Stream::Out,
         "\n  Structure is not loaded. \n"},
        {"weight before structure", levels + "weight:{1.1:1};", Stream::Out,
         "    Structure is not defined\n    May be weights are given before structure in input file.\n"
         "                ... exiting!\n"},
        {"flownorm before children", structured + "flownorm:{1.1:1};", Stream::Out,
         "  Children should be loaded before flownorm. \n"},
        {"preferences before children", structured + "preferences:{1.1:{(2.1,2.2):1}};", Stream::Out,
         "\n  Children are not loaded. \n"},
        {"no aggregation", "name:{X};base:{2};levels:{A,B};structure:{A:{a},B:{b1,b2}};"
                           "children:{1.1:{2.1,2.2}};weight:{1.1:1};flownorm:{1.1:1};"
                           "preferences:{1.1:{(2.1,2.2):1}};htype:{top-down};",
         Stream::Out,
         "  Aggregation method is not loaded. Should be: [average|summ|undef]}\n"
         "  Example: aggregation: {sum} ; \n"},
    };
    for (const auto& c : cases) expectLoadFails(c);
}

TEST(SectionInputErrors, UnreadableNumbersAndGroupsStop) {
    const std::string structured = "name:{X};levels:{A,B};structure:{A:{a},B:{b1,b2}};";
    const std::string parented = structured + "children:{1.1:{2.1,2.2}};";
    auto error = [](const std::string& what, const std::string& item) {
        return "\nInput error! " + what + ": \n" + item + "\n\n";
    };
    // Base needs no section before it, so its cases stand alone. Weights and flow norms are held
    // to single precision: 1e39 is a fine double but exceeds the largest float, about 3.4e38. A
    // weight item is split at its first colon, so "1.1:1:2" leaves "1:2", which is no number;
    // splitting at the last would have accepted the 2. Nested braces in a children list are
    // refused rather than flattened.
    const std::vector<FileError> cases = {
        {"base a fraction", "base:{1/3};", Stream::Out, error("Base is not a number", "1/3")},
        {"base with letters", "base:{2x};", Stream::Out, error("Base is not a number", "2x")},
        {"base empty", "base:{};", Stream::Out, error("Base is not a number", "")},
        {"base overflow", "base:{1e999};", Stream::Out, error("Base is not a number", "1e999")},
        {"weight without colon", structured + "weight:{1.1:1,2.1};", Stream::Out,
         error("Weight item has no ':'", "2.1")},
        {"weight empty item", structured + "weight:{1.1:1,,2.1:1};", Stream::Out,
         error("Weight item has no ':'", "")},
        {"weight a fraction", structured + "weight:{1.1:1/3};", Stream::Out,
         error("Weight is not a number", "1.1:1/3")},
        {"weight empty", structured + "weight:{1.1:};", Stream::Out, error("Weight is not a number", "1.1:")},
        {"weight two colons", structured + "weight:{1.1:1:2};", Stream::Out,
         error("Weight is not a number", "1.1:1:2")},
        {"weight beyond single precision", structured + "weight:{1.1:1e39};", Stream::Out,
         error("Weight is not a number", "1.1:1e39")},
        {"weight nan", structured + "weight:{1.1:nan};", Stream::Out, error("Weight is not a number", "1.1:nan")},
        {"flownorm without colon", parented + "flownorm:{1.1};", Stream::Out,
         error("Flownorm item has no ':'", "1.1")},
        {"flownorm with letters", parented + "flownorm:{1.1:2x};", Stream::Out,
         error("Flownorm is not a number", "1.1:2x")},
        {"flownorm infinite", parented + "flownorm:{1.1:inf};", Stream::Out,
         error("Flownorm is not a number", "1.1:inf")},
        {"flownorm beyond single precision", parented + "flownorm:{1.1:-1e39};", Stream::Out,
         error("Flownorm is not a number", "1.1:-1e39")},
        {"structure group without list", "name:{X};levels:{A,B};structure:{A:{a},B:b1};", Stream::Out,
         error("Structure group has no braced list", "B:b1")},
        {"structure group without colon", "name:{X};levels:{A};structure:{A};", Stream::Out,
         error("Structure group has no braced list", "A")},
        {"children group without list", structured + "children:{1.1:{2.1},2.1:3.1};", Stream::Out,
         error("Children group has no braced list", "2.1:3.1")},
        {"children group with nested braces", structured + "children:{1.1:{2.1:{3.1}}};", Stream::Out,
         error("Children group has no braced list", "1.1:{2.1:{3.1}}")},
    };
    for (const auto& c : cases) expectLoadFails(c);
}

// Every failure is located where it is thrown: in the file, at the line of its item (found
// from its statement's line on) or of its statement, under the statement's key; a fault of
// the file as a whole at no line. --check reads by the same table of sections and reports
// the same message as its first error, at the same line.
TEST(SectionFailures, LocatedAtTheirItemAndAlikeInCheck) {
    struct Case {
        std::string label;
        std::string file;
        std::size_t line;     // of the reader's failure; 0: the file as a whole
        std::string section;  // the reader's failure's
    };
    const std::string head = "name:{X};\nlevels:{A,B};\n";
    const std::string parents = head + "structure:{A:{a},B:{b1,b2}};\nchildren:{1.1:{2.1,2.2}};\n";
    const std::vector<Case> cases = {
        {"item on a later line", head + "structure:{A:{a},\n  B:b1};\naggregation:{sum};", 4, "structure"},
        {"item on the statement's line", head + "base:{2x};\naggregation:{sum};", 3, "base"},
        {"section before the one it needs", "name:{X};\n\nstructure:{A:{a}};\naggregation:{sum};", 3, "structure"},
        {"unbalanced braces", head + "structure:{A:{a};\naggregation:{sum};", 3, ""},
        {"unknown key", "name:{X};\nweights:{1.1:1};", 2, ""},
        {"arc on a later line", parents + "preferences:{1.1:{(2.1,2.2):1,\n(2.2,2.1):x}};\naggregation:{sum};", 6,
         "preferences"},
        {"arc without its pair", parents + "preferences:{1.1:{(2.1):1}};\naggregation:{sum};", 5, "preferences"},
        {"not a parent", parents + "preferences:{\n\n3.1:{(2.1,2.2):1}};\naggregation:{sum};", 7, "preferences"},
        {"parent added after the preferences",
         parents + "preferences:{1.1:{(2.1,2.2):1}};\nchildren:{2.1:{2.2}};\naggregation:{sum};", 0, ""},
        {"no aggregation", parents + "preferences:{1.1:{(2.1,2.2):1}};", 0, ""},
        // Input read other than it says: refused, not replaced or taken as something else.
        {"a statement that replaces, given twice", "base:{2};\nname:{X};\nbase:{10};\naggregation:{sum};", 3, "base"},
        {"a weight given twice", parents + "weight:{1.1:1};\nweight:{\n1.1:2};\naggregation:{sum};", 7, "weight"},
        {"a flow norm given twice", parents + "flownorm:{1.1:1,\n1.1:2};\naggregation:{sum};", 6, "flownorm"},
        {"a negative flow norm", parents + "flownorm:{1.1:-1};\naggregation:{sum};", 5, "flownorm"},
        {"a weight out of range", parents + "weight:{1.1:1e-400};\naggregation:{sum};", 5, "weight"},
        {"a hexadecimal intensity", parents + "preferences:{1.1:{(2.1,2.2):0x10}};\naggregation:{sum};", 5,
         "preferences"},
    };
    for (const Case& c : cases) {
        TempFile file(c.file);
        HierarchyFile reader{InputFile(file.path())};
        // An empty optional means that load() succeeded. The assertion after it ends the test
        // there, since the following lines dereference the failure.
        const std::optional<Failure> failure = failureOf([&] { reader.load(); });
        ASSERT_TRUE(failure) << c.label;
        EXPECT_EQ(failure->source().file, file.path()) << c.label;
        EXPECT_EQ(failure->source().line, c.line) << c.label;
        EXPECT_EQ(failure->source().section, c.section) << c.label;

        // The check gets a reader of its own, because the first one stopped halfway through its
        // load and may already hold sections that would count as given twice.
        HierarchyFile checked{InputFile(file.path())};
        FailureLog log;
        const std::vector<Diagnostic> problems = checkHierarchyText(SourceText(file.path()), checked, log).problems;
        // Problems can include warnings as well, so the first entry of error severity is the one
        // to compare with the load's failure.
        const auto error = std::find_if(problems.begin(), problems.end(),
                                        [](const Diagnostic& d) { return d.severity == Severity::error; });
        ASSERT_NE(error, problems.end()) << c.label;
        // A load message can contain line breaks, as in "\nInput error! ...: \n1/3\n\n", while a
        // diagnostic is a single line; oneLine() brings the first to the form of the second.
        EXPECT_EQ(error->message, oneLine(failure->message())) << c.label;
        // For a fault of the file as a whole only the message is compared; the line the check
        // gives it is left open.
        if (c.line > 0) {
            EXPECT_EQ(error->line, c.line) << c.label;
        }
    }
}

TEST(SectionFailures, AnUnreadableFileIsLocatedInIt) {
    // The constructor stands outside failureOf, so building an InputFile on a missing path must
    // not throw; the failure has to come from load().
    HierarchyFile reader{InputFile("/nonexistent/korvan/hier.txt")};
    const std::optional<Failure> failure = failureOf([&] { reader.load(); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "Problem opening file: /nonexistent/korvan/hier.txt\n\n");
    EXPECT_EQ(failure->source().file, "/nonexistent/korvan/hier.txt");
    EXPECT_EQ(failure->source().line, 0u);
}
