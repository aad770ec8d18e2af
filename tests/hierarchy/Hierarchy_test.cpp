/*
 * Builds small hierarchies and checks how their nodes are numbered, linked and weighted, and which
 * inputs are refused with which exact text. Most tests alter the HierarchyParts value of
 * threeLevels() and hand it to Hierarchy::built, so a broken rule shows at construction. The load
 * tests write a like hierarchy as text with threeLevelFile, put it in a TempFile and call load().
 * Expectations switch between two ways to name a node: an index that counts from 0 across all
 * levels, and a position written as level.place, both from 1. In the three-level hierarchy 1.1 is
 * index 0, 2.1 to 2.3 are 1 to 3, and 3.1 and 3.2 are 4 and 5.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "input/HierarchyFile.h"
#include "text/FailureLog.h"
#include "input/reader_test_util.h"
#include "test_support.h"

namespace {

// Leaves children, weights, preferences and aggregation unset, so a test fills in just the field
// it is about. The level names in structure have to match those in levels, because built refuses a
// structure level that levels does not list.
HierarchyParts threeLevels() {
    HierarchyParts parts;
    parts.levels = {"goal", "criteria", "alternatives"};
    parts.structure = NameGroups{{"goal", {"G"}}, {"criteria", {"P", "Q", "R"}}, {"alternatives", {"A", "B"}}};
    parts.htype = "top-down";
    return parts;
}

// Keys are parent positions and values are child positions. The order inside a value matters,
// since the child list test compares against it.
HierarchyParts withChildren(NameGroups children) {
    HierarchyParts parts = threeLevels();
    parts.children = std::move(children);
    return parts;
}


// goal 1.1; criteria 2.1 to 2.3; alternatives 3.1 and 3.2.
Hierarchy structured() { return Hierarchy::built("h.txt", threeLevels()); }

// The children of 2.2 are given as 3.2, 3.1, the reverse of the other criteria, so a test can tell
// the order given from the order of the indices.
Hierarchy linked() {
    return Hierarchy::built("h.txt", withChildren(NameGroups{{"1.1", {"2.1", "2.2", "2.3"}},
                                                              {"2.1", {"3.1", "3.2"}},
                                                              {"2.2", {"3.2", "3.1"}},
                                                              {"2.3", {"3.1", "3.2"}}}));
}

}  // namespace

// Indices run on from one level to the next without a gap, so the first alternative, 3.1, follows
// the three criteria as index 4.
TEST(HierarchyStructure, NumbersNodesLevelByLevel) {
    Hierarchy h = structured();
    EXPECT_EQ(h.nodeCount(), 6);
    EXPECT_EQ(h.firstLevel(), 1);
    EXPECT_EQ(h.lastLevel(), 3);
    EXPECT_EQ(h.positionIndex("1.1"), 0);
    EXPECT_EQ(h.positionIndex("2.3"), 3);
    EXPECT_EQ(h.position(5), "3.2");
    EXPECT_EQ(h.nodeLevel(4), 3);
    EXPECT_EQ(h.positionName("2.2"), "Q");
    // Texts that name no node: past a level's end, past the last level, not written as
    // the structure writes positions.
    for (const char* pos : {"2.4", "4.1", "0.1", "2.0", "2.03", "02.3", "2.3x", "23", ""}) {
        // These two lookups answer with -1 and an empty name instead of failing. nodeIndex refuses
        // such positions with a message, so a caller picks the lookup by whether a missing node is
        // an error.
        EXPECT_EQ(h.positionIndex(pos), -1) << pos;
        EXPECT_EQ(h.positionName(pos), "") << pos;
    }
    EXPECT_EQ(h.levelNodes(2), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h.levelNodePositions(3), (std::vector<std::string>{"3.1", "3.2"}));
    EXPECT_EQ(h.levelNodeNames(1), (std::vector<std::string>{"G"}));
}

// Places 1 .. 12 and 10 levels: the positions' text order (2.1, 2.10, 2.11, 2.12, 2.2 ...
// and 1.1, 10.1, 2.1 ...) differs from the numbering order.
TEST(HierarchyStructure, PositionLookupsAgreeWhenTextAndNumberOrderDiffer) {
    std::vector<std::string> levels;
    NameGroups structure;
    for (int level = 1; level <= 10; ++level) {
        levels.push_back("L" + std::to_string(level));
        // Levels 2 and 10 get twelve places and the other eight levels one each, which makes 2 *
        // 12 + 8 = 32 nodes, with two-digit places on both and a two-digit level on the last.
        const int places = level == 2 || level == 10 ? 12 : 1;
        for (int place = 1; place <= places; ++place) {
            structure[levels.back()].push_back("n" + std::to_string(level) + "_" + std::to_string(place));
        }
    }
    HierarchyParts parts;
    parts.levels = levels;
    parts.structure = structure;
    const Hierarchy h = Hierarchy::built("h.txt", std::move(parts));
    ASSERT_EQ(h.nodeCount(), 32);
    for (int node = 0; node < 32; ++node) {
        const std::string& pos = h.position(node);
        EXPECT_EQ(h.positionIndex(pos), node) << pos;
        // The name was made from the level and place numbers, so a lookup that took the text order
        // for the numbering order would return the name of another node.
        const std::string place = pos.substr(pos.find('.') + 1);
        EXPECT_EQ(h.positionName(pos), "n" + std::to_string(h.nodeLevel(node)) + "_" + place) << pos;
    }
    // Level 1 takes index 0 and level 2 takes 1 to 12, so index 12 is the last place of level 2.
    // Levels 3 to 9 take 13 to 19 and level 10 takes 20 to 31.
    EXPECT_EQ(h.position(12), "2.12");
    EXPECT_EQ(h.positionIndex("10.12"), 31);
    EXPECT_EQ(h.positionIndex("10.13"), -1);
    EXPECT_EQ(h.positionIndex("11.1"), -1);
}

TEST(HierarchyChildren, ChildListsRunLastGivenFirst) {
    Hierarchy h = linked();
    EXPECT_EQ(h.nodeSuccessors(0), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(h.nodeSuccessors(2), (std::vector<int>{4, 5}));
    // Node 4 is 3.1, which each of the three criteria lists as a child; parentLinks holds one
    // entry per link, not one per child.
    EXPECT_EQ(h.parentLinks().count(4), 3u);
    // The link tables keep the order given: children per parent, parents per child.
    auto childrenOf = [&h](int parent) {
        std::vector<int> found;
        for (auto [it, end] = h.childLinks().equal_range(parent); it != end; ++it) found.push_back(it->second);
        return found;
    };
    EXPECT_EQ(childrenOf(2), (std::vector<int>{5, 4}));
    EXPECT_EQ(childrenOf(3), (std::vector<int>{4, 5}));
    std::vector<int> parentsOf4;
    for (auto [it, end] = h.parentLinks().equal_range(4); it != end; ++it) parentsOf4.push_back(it->second);
    EXPECT_EQ(parentsOf4, (std::vector<int>{1, 2, 3}));
    // childLevel gives the number of the level that a node's children lie on. A node without
    // children gives 0, which cannot be mistaken for a level because levels count from 1.
    EXPECT_EQ(h.childLevel(0), 2);
    EXPECT_EQ(h.childLevel(4), 0);
    // The argument is the level of the children, and the result holds the indices of their
    // parents: level 2 hangs from node 0.
    EXPECT_EQ(h.levelParents(2), (std::set<int>{0}));
    EXPECT_EQ(h.levelParents(3), (std::set<int>{1, 2, 3}));
}

// The message shows which check refused the text. One that cannot be read as two numbers gives the
// input error, a level outside 1 to 3 gives the level message, and a good level with no such place
// gives the position message. The text 2.1. gets as far as the last check, while 1.2.3 fails the
// first.
TEST(HierarchyPositions, ChecksRefuseWhatNamesNoNode) {
    struct Case { std::string pos; std::string message; };
    const std::vector<Case> cases = {
        {"1.2.3", "\n   Input error! Position = 1.2.3\n"},
        {"12", "\n   Input error! Position = 12\n"},
        {"a.1", "\n   Input error! Position = a.1\n"},
        {"2x.1", "\n   Input error! Position = 2x.1\n"},
        {"4.1", "  Level '4' does not exists. \n"},
        {"0.1", "  Level '0' does not exists. \n"},
        {"2.9", "  Position '2.9' does not exists.\n"},
        {"2.0", "  Position '2.0' does not exists.\n"},
        {"2.01", "  Position '2.01' does not exists.\n"},
        {"2.1.", "  Position '2.1.' does not exists.\n"},
    };
    Hierarchy h = structured();
    for (const auto& c : cases) EXPECT_FAILS_WITH(h.nodeIndex(c.pos), c.message) << c.pos;
    EXPECT_EQ(h.nodeIndex("2.3"), 3);
}

// The refused cases are children spread over levels 2 and 3, a child on the parent's own level, a
// parent that is its own child, and a child above its parent.
TEST(HierarchyChildren, ChildrenMustLieOnOneLevelBelowTheirParent) {
    struct Case { NameGroups children; std::string message; };
    const std::vector<Case> cases = {
        {{{"1.1", {"2.1", "3.1"}}}, "\n   Input error! Children of parent 1.1 lie on more than one level.\n"},
        {{{"2.1", {"2.2"}}}, "\n   Input error! Children of parent 2.1 should lie on a level below it.\n"},
        {{{"2.1", {"2.1"}}}, "\n   Input error! Children of parent 2.1 should lie on a level below it.\n"},
        {{{"3.1", {"1.1"}}}, "\n   Input error! Children of parent 3.1 should lie on a level below it.\n"},
    };
    for (const auto& c : cases) EXPECT_FAILS_WITH(Hierarchy::built("h.txt", withChildren(c.children)), c.message);
    // Children may skip a level. Here 1.1 goes straight to level 3, so childLevel must not be
    // taken for the parent's level plus one.
    const Hierarchy skipping = Hierarchy::built("h.txt", withChildren(NameGroups{{"1.1", {"3.1"}}}));
    EXPECT_EQ(skipping.childLevel(0), 3);
}

// Arcs given by vertex index: each end one of the positions of the parent's children's level
// (2.1 has the two alternatives; 1.1 has no children, so no vertex at all).
TEST(HierarchyParts, ArcsMustLieOnTheChildrenLevel) {
    // The braces fill the parent's position, the heads, the tails, the values, a field left empty
    // here, and in one case the lines. Heads, tails and values must be equally many, as each arc
    // takes one of each.
    struct Case { PreferenceArcs arcs; std::string message; };
    const std::vector<Case> cases = {
        {{"2.1", {0, 2}, {1, 0}, {1, 1}, {}},
         "\n  Input error! Parent 2.1 has an arc on vertex 2, not one of the 2 positions of its children's level.\n"},
        {{"2.1", {0}, {-1}, {1}, {}},
         "\n  Input error! Parent 2.1 has an arc on vertex -1, not one of the 2 positions of its children's level.\n"},
        {{"1.1", {0}, {0}, {1}, {}},
         "\n  Input error! Parent 1.1 has an arc on vertex 0, not one of the 0 positions of its children's level.\n"},
        {{"2.1", {0, 1}, {1}, {1, 2}, {}}, "\n  Input error! The arcs of parent 2.1 have 2 heads, 1 tails and 2 values.\n"},
        {{"2.1", {0}, {1}, {1}, {}, {4, 5}}, "\n  Input error! The arcs of parent 2.1 have 1 values and 2 lines.\n"},
        {{"2.9", {0}, {1}, {1}, {}}, "  Position '2.9' does not exists.\n"},
    };
    for (const auto& c : cases) {
        // built takes the parts by move, so each case starts from fresh ones.
        HierarchyParts parts = withChildren(NameGroups{{"2.1", {"3.1", "3.2"}}});
        parts.preferences = {c.arcs};
        EXPECT_FAILS_WITH(Hierarchy::built("h.txt", std::move(parts)), c.message);
    }
    HierarchyParts parts = withChildren(NameGroups{{"2.1", {"3.1", "3.2"}}});
    // Leaving the lines out is accepted for one value, whereas two lines for one value were
    // refused above.
    parts.preferences = {{"2.1", {0}, {1}, {2.5}, {}}};
    const Hierarchy h = Hierarchy::built("h.txt", std::move(parts));
    EXPECT_EQ(h.arcNames(h.nodeIndex("2.1")).toVector(), (std::vector<std::string>{"3.1", "3.2"}));
    // Judgements are gathered by the level of the children, so the arc of parent 2.1 is found
    // under level 3.
    const FlowSources sources = h.levelSources(3);
    ASSERT_EQ(sources.judgements.size(), 1u);
    // Head and tail count within the children's level and are not node indices: 0 stands for 3.1
    // and 1 for 3.2, although these are nodes 4 and 5.
    EXPECT_EQ(sources.judgements[0].head, 0);
    EXPECT_EQ(sources.judgements[0].tail, 1);
    EXPECT_EQ(sources.judgements[0].written, 2.5);
}

// A level listed twice would give its nodes two numbers, and a structure level absent from the
// list would leave its nodes with none.
TEST(HierarchyStructure, LevelListMustNumberEveryNodeOnce) {
    struct Case { std::vector<std::string> levels; NameGroups structure; std::string message; };
    const std::vector<Case> cases = {
        {{"a", "b", "a"}, NameGroups{{"a", {"x"}}}, "\n  Input error! Level 'a' is listed twice in 'levels'.\n"},
        {{"a"}, NameGroups{{"a", {"x"}}, {"c", {"y"}}}, "\n  Input error! Structure level 'c' is not in 'levels'.\n"},
        {{}, NameGroups{}, "\n  Input error! No levels are defined (section 'levels' is missing or empty).\n"},
    };
    for (const auto& c : cases) {
        HierarchyParts parts;
        parts.levels = c.levels;
        parts.structure = c.structure;
        EXPECT_FAILS_WITH(Hierarchy::built("h.txt", std::move(parts)), c.message);
    }
}

// The sum is 2 + 6 + 0 = 8, so the weights become 2/8 = 0.25 and 6/8 = 0.75. Z has no weight given
// and still gets an entry, with 0. These quotients are exact in binary, which is why plain
// equality works here.
TEST(HierarchyWeights, FirstLevelNormalisedAndMissingWeightsReadZero) {
    HierarchyParts parts;
    parts.levels = {"c", "a"};
    parts.structure = NameGroups{{"c", {"X", "Y", "Z"}}, {"a", {"A"}}};
    parts.initialWeights = {{"1.1", 2}, {"1.2", 6}};
    Hierarchy h = Hierarchy::built("h.txt", std::move(parts));
    h.normalizeInitialWeights();
    EXPECT_EQ(h.firstLevelWeights(), (std::map<int, double>{{0, 0.25}, {1, 0.75}, {2, 0}}));
    EXPECT_EQ(h.firstLevelWeightsByPosition().at("1.2"), 0.75);
    EXPECT_EQ(h.positionName("1.1"), "X");
}

// No weight is set, so the single goal node reads 0 and there is no sum to divide by.
TEST(HierarchyWeights, FirstLevelWeightsSummingToZeroAreRefused) {
    Hierarchy h = structured();
    EXPECT_FAILS_WITH(h.normalizeInitialWeights(),
                      "\n  Input error! The initial weights of the first level 'goal' sum to 0.\n"
                      "  Example: weight: {1.1:1} ; \n");
}

// goal 1.1; criteria 2.1 to 2.3; alternatives 3.1 and 3.2; `sections` added.
std::string threeLevelFile(const std::string& sections) {
    // The sections go in unchanged between children and aggregation, so the caller has to end each
    // of them with a semicolon. Unlike in linked(), 2.2 lists its children in index order here.
    return "name: {H};\nbase: {2};\nlevels: {goal, criteria, alternatives};\n"
           "structure: {goal:{G}, criteria:{P, Q, R}, alternatives:{A, B}};\n"
           "children: {1.1:{2.1, 2.2, 2.3}, 2.1:{3.1, 3.2}, 2.2:{3.1, 3.2}, 2.3:{3.1, 3.2}};\n" +
           sections + "aggregation: {sum};\nhtype: {top-down};\n";
}

// Loads without a log, so the first failure ends the load and its text is returned. The TempFile
// stays in scope until load() is done, as the hierarchy is given only its path.
std::string loadFailure(const std::string& sections) {
    const TempFile file(threeLevelFile(sections));
    Hierarchy h(file.path());
    return failureText([&] { h.load(); });
}

TEST(HierarchyWeights, PositionsOfWeightsAndNormsAreChecked) {
    HierarchyParts parts = threeLevels();
    parts.initialWeights = {{"1.2", 1}};
    // parts is copied into built, not moved, because the next check changes its weight and uses it
    // again.
    EXPECT_FAILS_WITH(Hierarchy::built("h.txt", parts), "  Position '1.2' does not exists.\n");
    parts.initialWeights = {{"11", 1}};
    EXPECT_FAILS_WITH(Hierarchy::built("h.txt", parts), "\n   Input error! Position = 11\n");
    EXPECT_EQ(loadFailure("weight: {1.1:1};\nflownorm: {21:2};\n"), "\n   Input error! Position = 21\n");
    // 9.9 names no node, yet its norm of 0 lets the load pass. The 0 of 2.2 leaves no entry in
    // flowNormsByPosition either, and flowNorm reads 0 both for it and for 2.3, which has no norm
    // given.
    const TempFile file(threeLevelFile("weight: {1.1:1};\nflownorm: {2.1:2, 9.9:0, 2.2:0};\n"));
    Hierarchy h(file.path());
    h.load();
    EXPECT_EQ(h.flowNorm(1), 2);
    EXPECT_EQ(h.flowNorm(2), 0);
    EXPECT_EQ(h.flowNorm(3), 0);
    EXPECT_EQ(h.flowNormsByPosition(), (std::map<std::string, double>{{"2.1", 2}}));
}


// An htype that is not valid does not stop the build. It is reported through loadMessages, so a
// caller has to look there to notice it.
TEST(HierarchyAccessors, AggregationAndModelAsDescribed) {
    HierarchyParts parts = threeLevels();
    parts.htype = "";
    EXPECT_EQ(Hierarchy::built("h.txt", parts).loadMessages(),
              (std::vector<std::string>{"  htype '' is not a valid type. \n  Valid types are: [top-down,dual,abc]\n"}));
    parts.htype = "dual";
    Hierarchy h = Hierarchy::built("h.txt", parts);
    EXPECT_TRUE(h.loadMessages().empty());
    EXPECT_EQ(h.htype(), "dual");
    EXPECT_EQ(h.aggregation(), "undef");
    // -a replaces the file's method in the run's settings; "" keeps it; the hierarchy keeps its own.
    SolveSettings settings;
    EXPECT_EQ(settings.aggregationOf(h.aggregation()), "undef");
    settings.aggregation = "sum";
    EXPECT_EQ(settings.aggregationOf(h.aggregation()), "sum");
    EXPECT_EQ(h.aggregation(), "undef");
    parts.aggregation = "average";
    EXPECT_EQ(Hierarchy::built("h.txt", parts).aggregation(), "average");
}

// With a log (--check), a load reads on past every position that fails: each is logged, in
// the order of the sections, located at its section, and what is good is loaded as a run
// without the bad items would load it.
TEST(HierarchyLoad, ReadingOnLogsEveryBadPositionAndKeepsTheRest) {
    // Four positions here name no node: 1.7, 2.9, 2.8 and 3.9. Each shares its section with good
    // items, so there is something to keep.
    const std::string bad = "weight: {1.1:1, 1.7:1};\nflownorm: {2.9:2, 2.1:3};\n"
                            "preferences: {1.1:{(2.1,2.2):1, (2.2,2.8):1, (2.3,2.1):2}, 2.1:{(3.1,3.2):1},\n"
                            "  2.2:{(3.1,3.2):1}, 2.3:{(3.1,3.9):1, (3.1,3.2):1}};\n";
    const TempFile file(threeLevelFile(bad));
    HierarchyFile text{InputFile(file.path())};
    text.load();
    Hierarchy h(file.path());
    FailureLog log;
    h.load(text, &log);
    std::vector<std::pair<std::string, std::string>> logged;  // (section, item)
    // The item is the bad end alone: the arc (2.2,2.8) is logged as 2.8.
    for (const Failure& failure : log.take()) logged.emplace_back(failure.source().section, failure.source().item);
    EXPECT_EQ(logged, (std::vector<std::pair<std::string, std::string>>{
                          {"weight", "1.7"}, {"flownorm", "2.9"}, {"preferences", "2.8"}, {"preferences", "3.9"}}));
    // The norm of 2.1 is kept although the bad 2.9 stands before it in the section.
    EXPECT_EQ(h.flowNorm(1), 3);
    // Parent 1.1 keeps its two good arcs, the other parents all of theirs.
    const TempFile good(threeLevelFile("weight: {1.1:1};\nflownorm: {2.1:3};\n"
                                       "preferences: {1.1:{(2.1,2.2):1, (2.3,2.1):2}, 2.1:{(3.1,3.2):1},\n"
                                       "  2.2:{(3.1,3.2):1}, 2.3:{(3.1,3.2):1}};\n"));
    Hierarchy expected(good.path());
    expected.load();
    // The loop visits only the parents in expected, so the equal sizes are what rules out an extra
    // parent in h.
    ASSERT_EQ(h.preferences().size(), expected.preferences().size());
    for (const auto& [parent, arcs] : expected.preferences()) {
        EXPECT_EQ(h.preferences().at(parent).arcs().heads, arcs.arcs().heads) << parent;
        EXPECT_EQ(h.preferences().at(parent).arcs().tails, arcs.arcs().tails) << parent;
        EXPECT_EQ(h.preferences().at(parent).arcs().values, arcs.arcs().values) << parent;
    }
    // Without a log the first of them ends the load.
    EXPECT_EQ(loadFailure(bad), "  Position '1.7' does not exists.\n");
}
