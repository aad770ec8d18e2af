/*
 * Exercises the group.info reader and the step that takes a member's judgements about itself out
 * of a hierarchy. Each test writes its input into a temporary folder, builds a GroupInfo or
 * Hierarchy on that path and compares what it then reports, or the Failure it raises. Construction
 * and load() are separate steps, so a test can list files without loading, or catch the failure of
 * load() alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analyses/group.h"
#include "input/GroupInfo.h"
#include "hierarchy/Hierarchy.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder holding the given files; its text ends with "/".
std::string folder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    // The process id keeps test processes running at once apart. Within one process a repeated
    // name gives the same path, so the old contents must be removed first, or files of an earlier
    // case would remain.
    fs::path dir = fs::temp_directory_path() / ("korvan-group-test-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Each stream is a temporary destroyed at the end of its statement, which flushes and closes
    // the file before anyone reads it.
    for (const auto& file : files) std::ofstream(dir / file.first) << file.second;
    return dir.string() + "/";
}

GroupInfo loaded(const std::string& name, const std::string& info) {
    GroupInfo group(folder(name, {{"group.info", info}}));
    group.load();
    return group;
}

}  // namespace

TEST(GroupInfo, ReadsTheGroupKeys) {
    // The weight statement decides the keys: c is no member, so its 3 becomes 0, while member b,
    // which has no weight item, gets no entry.
    GroupInfo g = loaded("keys", "name:{Team};members:{a,b};weight:{a:1,c:3};aggregation:{sum};gtype:{};method:{};"
                                "interface:{x};");
    EXPECT_EQ(g.name(), "Team");
    EXPECT_EQ(g.members(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(g.weights(), (std::map<std::string, double>{{"a", 1}, {"c", 0}}));
    EXPECT_EQ(g.aggregation(), "sum");
    EXPECT_EQ(g.gtype(), "");
    EXPECT_EQ(g.method(), "");
    // "interface" is accepted (the load above) and used by nothing.

    GroupInfo early = loaded("early", "weight:{a:1};members:{a};aggregation:{average};");
    // Statement order matters: the weight is read before any member is known, so a gets 0 although
    // it is listed afterwards.
    EXPECT_EQ(early.weights(), (std::map<std::string, double>{{"a", 0}}));
}

// Each failure with its message, located in group.info at the line of its statement or
// item and under its key (the missing aggregation in no statement).
TEST(GroupInfo, RefusesBadValues) {
    struct Case { std::string info; std::string message; std::size_t line; std::string section; };
    const std::vector<Case> cases = {
        {"members:{a};\ngtype:{simple};aggregation:{sum};", "\n  gtype 'simple' is not allowed.\n\n", 2, "gtype"},
        {"members:{a};method:{Iterate};aggregation:{sum};", "\n  method 'Iterate' is not allowed.\n\n", 1, "method"},
        {"members:{a};\n\nlevels:{x};aggregation:{sum};", " !!!!!!!!!!!!!!!! \n", 3, "levels"},
        {"members:{a};weight:{\nzz};aggregation:{sum};", "\nInput error! Member weight item has no ':': \nzz\n\n", 2, "weight"},
        {"members:{a};weight:{a:1/2};aggregation:{sum};", "\nInput error! Member weight is not a number: \na:1/2\n\n", 1,
         "weight"},
        {"members:{a};", "  Aggregation method is not loaded. Should be: [average|summ]}\n  Example: aggregation: {sum} ; \n", 0,
         ""},
    };
    for (const auto& c : cases) {
        const std::string dir = folder("bad", {{"group.info", c.info}});
        GroupInfo group(dir);
        const std::optional<Failure> failure = failureOf([&] { group.load(); });
        ASSERT_TRUE(failure) << c.info;
        EXPECT_EQ(failure->message(), c.message) << c.info;
        EXPECT_EQ(failure->source().line, c.line) << c.info;
        EXPECT_EQ(failure->source().section, c.section) << c.info;
        // A failure without a line is expected to name no file either.
        EXPECT_EQ(failure->source().file, c.line > 0 ? dir + "group.info" : "") << c.info;
    }
}

TEST(GroupInfo, ListsMemberFilesByNameAndExtension) {
    // The files are written out of order to show the sorting. The extension must match exactly:
    // c.TXT differs in case and d.txt.bak ends in .bak.
    GroupInfo g(folder("files", {{"group.info", ""}, {"b.txt", ""}, {"a.txt", ""}, {"c.TXT", ""}, {"d.txt.bak", ""}}));
    std::vector<std::string> names;
    for (const auto& path : g.files(".txt")) names.push_back(path.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
    GroupInfo missing("/no/such/folder/");
    EXPECT_FAILS_WITH(missing.files(".txt"), "\n - folder: '\"/no/such/folder/\"' does not exists!\n\n");
}

TEST(GroupInfo, WeightsResetOnlyForKnownNames) {
    GroupInfo g = loaded("reset", "members:{a,b};weight:{a:1,b:2};aggregation:{sum};");
    // The set of names stays as loaded: z is ignored, and b, absent from the new weights, drops
    // from 2 to 0 instead of keeping its old value.
    g.resetWeights({{"a", 0.4}, {"z", 9}});
    EXPECT_EQ(g.weights(), (std::map<std::string, double>{{"a", 0.4}, {"b", 0}}));
}

TEST(GroupSelfPriorities, RemovesEveryArcAtTheMembersOwnAlternative) {
    std::string dir = folder("self", {{"ann.txt",
                                       "name:{ann};base:{2};levels:{G,M};structure:{G:{g},M:{ann,bob,cid}};"
                                       "children:{1.1:{2.1,2.2,2.3}};weight:{1.1:1};"
                                       "preferences:{1.1:{(2.1,2.2):1,(2.2,2.3):2,(2.3,2.1):3}};aggregation:{sum};"
                                       "htype:{top-down};"}});
    Hierarchy h(dir + "ann.txt");
    h.load();
    dropSelfJudgements(h);
    // The level's judgements are the one arc away from ann's own alternative 2.1.
    const FlowSources sources = h.levelSources(2);
    // Of the three arcs, (2.1,2.2) and (2.3,2.1) touch 2.1 and go. What is left is (2.2,2.3):2,
    // whose ends count from 0 within the level: 2.2 is 1 and 2.3 is 2.
    ASSERT_EQ(sources.judgements.size(), 1u);
    EXPECT_EQ(sources.judgements[0].head, 1);
    EXPECT_EQ(sources.judgements[0].tail, 2);
    EXPECT_EQ(sources.judgements[0].written, 2);
    EXPECT_EQ(sources.parents, (std::vector<std::string>{"1.1"}));
    // The arc names are not trimmed with the judgements: all three remain.
    EXPECT_EQ(h.arcNames(0).size(), 3u);
    // Here nodes are numbered from 0 through the whole hierarchy: 1.1 is 0 and 2.1 is 1. Node 1
    // has lost its parent, and node 0 keeps only 2.3 and 2.2 as successors.
    EXPECT_EQ(h.parentLinks().count(1), 0u);
    EXPECT_EQ(h.nodeSuccessors(0), (std::vector<int>{3, 2}));
}
