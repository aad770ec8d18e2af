/*
 * Fills a hierarchy step by step through its setters and compares the tables, printed text and
 * stop messages that result. setStructure runs first, since children, weights and norms are given
 * as positions, and these mean something only once the nodes are numbered. The checks, the
 * normalisation and the reports then work on what the earlier calls left in the same object, much
 * of which the tests read straight from its fields. Many calls end in a bool that is true for a
 * quiet run; tests that compare progress lines pass false and capture the output with printed().
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "test_support.h"

namespace {

using Texts = std::multimap<std::string, std::string>;

// goal 1.1; criteria 2.1 to 2.3; alternatives 3.1 and 3.2.
Hierarchy structured() {
    Hierarchy h("h.txt");
    // Each node is one entry under its level's name. A multimap keeps entries with equal keys in
    // the order given, and that order decides the places: P, Q and R become 2.1, 2.2 and 2.3.
    h.setStructure({"goal", "criteria", "alternatives"},
                   Texts{{"goal", "G"}, {"criteria", "P"}, {"criteria", "Q"}, {"criteria", "R"},
                         {"alternatives", "A"}, {"alternatives", "B"}},
                   true);
    return h;
}

Hierarchy linked() {
    Hierarchy h = structured();
    // 2.2 is given 3.2 before 3.1, against the order of the indices, so that the child list test
    // can see which order is kept.
    h.setChildren(Texts{{"1.1", "2.1"}, {"1.1", "2.2"}, {"1.1", "2.3"}, {"2.1", "3.1"}, {"2.1", "3.2"},
                        {"2.2", "3.2"}, {"2.2", "3.1"}, {"2.3", "3.1"}, {"2.3", "3.2"}},
                  true);
    return h;
}

}  // namespace

// idx2pos_ and idx2lev_ lead from a node's index to its position and level, and positionIndex
// leads back. The goal and three criteria take 0 to 3, so the alternatives are 4 and 5.
TEST(HierarchyStructure, NumbersNodesLevelByLevel) {
    Hierarchy h = structured();
    EXPECT_EQ(h.nodesNumber_, 6);
    EXPECT_EQ(h.firstLevel_, 1);
    EXPECT_EQ(h.lastLevel_, 3);
    EXPECT_EQ(h.positionIndex("1.1"), 0);
    EXPECT_EQ(h.positionIndex("2.3"), 3);
    EXPECT_EQ(h.idx2pos_.at(5), "3.2");
    EXPECT_EQ(h.idx2lev_.at(4), 3);
    EXPECT_EQ(h.positionName("2.2"), "Q");
    // Texts that name no node: past a level's end, past the last level, not written as
    // the structure writes positions.
    for (const char* pos : {"2.4", "4.1", "0.1", "2.0", "2.03", "02.3", "2.3x", "23", ""}) {
        // Nothing stops the run here: an unknown position reads as -1 and an empty name. nodeIndex
        // is the lookup that stops on one.
        EXPECT_EQ(h.positionIndex(pos), -1) << pos;
        EXPECT_EQ(h.positionName(pos), "") << pos;
    }
    EXPECT_EQ(h.getLevelNodes(2), (std::vector<int>{1, 2, 3}));
    // setStructure alone fills the lists for the first and last level; no children or weights are
    // needed for them.
    EXPECT_EQ(h.lastlevelNodespos_, (std::vector<std::string>{"3.1", "3.2"}));
    EXPECT_EQ(h.firstlevelNodesnames_, (std::vector<std::string>{"G"}));
}

// Places 1 .. 12 and 10 levels: the positions' text order (2.1, 2.10, 2.11, 2.12, 2.2 ...
// and 1.1, 10.1, 2.1 ...) differs from the numbering order.
TEST(HierarchyStructure, PositionLookupsAgreeWhenTextAndNumberOrderDiffer) {
    std::vector<std::string> levels;
    Texts structure;
    for (int level = 1; level <= 10; ++level) {
        levels.push_back("L" + std::to_string(level));
        // The two levels with twelve places and eight levels with one make 24 + 8 = 32 nodes.
        const int places = level == 2 || level == 10 ? 12 : 1;
        for (int place = 1; place <= places; ++place) {
            structure.emplace(levels.back(), "n" + std::to_string(level) + "_" + std::to_string(place));
        }
    }
    Hierarchy h("h.txt");
    h.setStructure(levels, structure, true);
    ASSERT_EQ(h.nodesNumber_, 32);
    EXPECT_EQ(h.idx2name_.size(), 32u);
    // This is an assertion that ends the test, because the loop below reads idx2pos_ with [] for
    // every index up to 31.
    ASSERT_EQ(h.idx2pos_.size(), 32u);
    for (int node = 0; node < 32; ++node) {
        const std::string& pos = h.idx2pos_[node];
        EXPECT_EQ(h.positionIndex(pos), node) << pos;
        const std::string place = pos.substr(pos.find('.') + 1);
        EXPECT_EQ(h.positionName(pos), "n" + std::to_string(h.idx2lev_.at(node)) + "_" + place) << pos;
    }
    // Index 0 is level 1 and 1 to 12 are level 2. Levels 3 to 9 hold one node each, 13 to 19, so
    // level 10 starts at 20 and 10.12 is 31.
    EXPECT_EQ(h.idx2pos_.at(12), "2.12");
    EXPECT_EQ(h.positionIndex("10.12"), 31);
    EXPECT_EQ(h.positionIndex("10.13"), -1);
    EXPECT_EQ(h.positionIndex("11.1"), -1);
}

// The structure line is printed before the levels line, each with its own line end.
TEST(HierarchyStructure, ProgressLinesWhenNotQuiet) {
    Hierarchy h("h.txt");
    std::string out = printed([&] { h.setStructure({"a"}, Texts{{"a", "x"}}, false); });
    EXPECT_EQ(out, "   - structure ...  Ok!\n   - levels ...  Ok!\n");
}

// nodeSuccessors reverses the order in which setChildren got the links: 1.1 yields 3, 2, 1, and
// 2.2, given 3.2 then 3.1, yields 4, 5.
TEST(HierarchyChildren, ChildListsRunLastGivenFirst) {
    Hierarchy h = linked();
    EXPECT_EQ(h.nodeSuccessors(0), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(h.nodeSuccessors(2), (std::vector<int>{4, 5}));
    // parents_ has one entry per link, so 3.1, a child of all three criteria, counts three times.
    EXPECT_EQ(h.parents_.count(4), 3u);
    // The link tables keep the order given: children per parent, parents per child.
    auto childrenOf = [&h](int parent) {
        std::vector<int> found;
        for (auto [it, end] = h.children_.equal_range(parent); it != end; ++it) found.push_back(it->second);
        return found;
    };
    EXPECT_EQ(childrenOf(2), (std::vector<int>{5, 4}));
    EXPECT_EQ(childrenOf(3), (std::vector<int>{4, 5}));
    std::vector<int> parentsOf4;
    for (auto [it, end] = h.parents_.equal_range(4); it != end; ++it) parentsOf4.push_back(it->second);
    EXPECT_EQ(parentsOf4, (std::vector<int>{1, 2, 3}));
    // leaveslevel_ holds, for a parent's index, the level that its children lie on.
    EXPECT_EQ(h.leaveslevel_.at(0), 2);
    // linked() does not make this call, so it comes before levelParents_ is read.
    h.setLevelParents(true);
    EXPECT_EQ(h.levelParents_.at(3), (std::set<int>{1, 2, 3}));
}

// The whole table is printed each time a level is added, first with level 2 alone and then with
// levels 2 and 3. That is why the line for level 2 appears twice.
TEST(HierarchyChildren, LevelParentsPrintedOncePerLevel) {
    Hierarchy h = linked();
    std::string out = printed([&] { h.setLevelParents(false); });
    EXPECT_EQ(out,
              "level parents:\n       2 -> {0}\n\n"
              "level parents:\n       2 -> {0}\n\n       3 -> {1,2,3}\n\n");
}

// Three checks answer in turn: whether the text reads as two numbers, whether the level exists,
// and whether the level has that place as written. 2.01 fails the last one, since it is not how
// 2.1 is written.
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
    for (const auto& c : cases) EXPECT_STOPS_WITH(h.nodeIndex(c.pos), c.message) << c.pos;
    EXPECT_EQ(h.nodeIndex("2.3"), 3);
}

TEST(HierarchyChildren, ChildrenMustLieOnOneLevelBelowTheirParent) {
    struct Case { Texts children; std::string message; };
    const std::vector<Case> cases = {
        {{{"1.1", "2.1"}, {"1.1", "3.1"}}, "\n   Input error! Children of parent 1.1 lie on more than one level.\n"},
        {{{"2.1", "2.2"}}, "\n   Input error! Children of parent 2.1 should lie on a level below it.\n"},
        {{{"2.1", "2.1"}}, "\n   Input error! Children of parent 2.1 should lie on a level below it.\n"},
        {{{"3.1", "1.1"}}, "\n   Input error! Children of parent 3.1 should lie on a level below it.\n"},
    };
    for (const auto& c : cases) {
        // Each case gets a new hierarchy, so links left by a refused call cannot reach the next
        // case.
        Hierarchy h = structured();
        EXPECT_STOPS_WITH(h.setChildren(c.children, true), c.message);
    }
    Hierarchy skipping = structured();
    // A level may be skipped: leaveslevel_ then holds 3 for the goal, not 2.
    skipping.setChildren(Texts{{"1.1", "3.1"}}, true);
    EXPECT_EQ(skipping.leaveslevel_.at(0), 3);
}

TEST(HierarchyStructure, LevelListMustNumberEveryNodeOnce) {
    Hierarchy twice("h.txt");
    EXPECT_STOPS_WITH(twice.setStructure({"a", "b", "a"}, Texts{{"a", "x"}}, true),
                      "\n  Input error! Level 'a' is listed twice in 'levels'.\n");
    Hierarchy unknown("h.txt");
    EXPECT_STOPS_WITH(unknown.setStructure({"a"}, Texts{{"a", "x"}, {"c", "y"}}, true),
                      "\n  Input error! Structure level 'c' is not in 'levels'.\n");
    Hierarchy empty("h.txt");
    EXPECT_STOPS_WITH(empty.setStructure({}, Texts{}, true),
                      "\n  Input error! No levels are defined (section 'levels' is missing or empty).\n");
}

// checkParents and checkChildren go through the nodes and stop at the end, so one run names every
// node at fault instead of the first alone.
TEST(HierarchyChecks, ReportEveryOffendingNode) {
    Hierarchy childless = structured();
    // 2.2 and 2.3 get no children and are reported. 3.1 and 3.2 have none either, but they lie on
    // the last level, where none are expected.
    childless.setChildren(Texts{{"1.1", "2.1"}, {"1.1", "2.2"}, {"1.1", "2.3"}, {"2.1", "3.1"}, {"2.1", "3.2"}}, true);
    EXPECT_STOPS_WITH(childless.checkParents(true),
                      "\n   Input error!\n     Should be a parent: idx = 2 at position 2.2\n"
                      "\n   Input error!\n     Should be a parent: idx = 3 at position 2.3\n    ... exiting\n");
    Hierarchy orphan = structured();
    // Only 2.1 and 3.1 are anyone's child, so indices 2, 3 and 5 are reported. The goal is not, as
    // nothing lies above the first level.
    orphan.setChildren(Texts{{"1.1", "2.1"}, {"2.1", "3.1"}}, true);
    EXPECT_STOPS_WITH(orphan.checkChildren(true),
                      "\n   Input error! Not a child: idx = 2 at position = 2.2\n"
                      "\n   Input error! Not a child: idx = 3 at position = 2.3\n"
                      "\n   Input error! Not a child: idx = 5 at position = 3.2\n    ... exiting\n");
    Hierarchy unlinked = structured();
    // With no children set at all, the check reports the undefined table and names no node.
    EXPECT_STOPS_WITH(unlinked.checkParents(true), "\n   Input error!\n    leaveslevel_ not defined.\n    ... exiting\n");
    Hierarchy good = linked();
    // checkHierarchy begins with the node weights and linked() sets none, so the goal's weight is
    // put in by hand.
    good.nodeWeights_[0] = 1;
    EXPECT_EQ(printed([&] { good.checkHierarchy(false); }),
              "\n  Checking ... \n    - node weights ...  initialization ... Ok!\n    - children ...  Ok!\n"
              "    - parents ...  Ok!\n    - aggregation ...  Ok!\n");
}

TEST(HierarchyWeights, FirstLevelNormalisedAndMissingWeightsReadZero) {
    Hierarchy h("h.txt");
    h.setStructure({"c", "a"}, Texts{{"c", "X"}, {"c", "Y"}, {"c", "Z"}, {"a", "A"}}, true);
    h.loadTxtWeights({{"1.1", 2}, {"1.2", 6}}, true);
    // Divides by the sum 2 + 6 = 8 and writes the results back under index, position and name; Z,
    // with no weight given, gets 0.
    h.normalizeInitialWeights();
    EXPECT_EQ(h.firstlevelWeights_, (std::map<int, double>{{0, 0.25}, {1, 0.75}, {2, 0}}));
    EXPECT_EQ(h.firstlevelWeightsPos_.at("1.2"), 0.75);
    EXPECT_EQ(h.firstlevelWeightsName_.at("X"), 0.25);
    EXPECT_EQ(h.nodeWeightsPos_.at("1.1"), 0.25);
    // Normalising accepts the 0 of node 2, but testInitialWeights stops on it and lists all the
    // first-level weights.
    EXPECT_STOPS_WITH(h.testInitialWeights(),
                      "\n  Initial weight has zero value!\n\n  Initial weights::\n       0 -> 0.25\n"
                      "       1 -> 0.75\n       2 -> 0\n\n");
}

TEST(HierarchyWeights, FirstLevelWeightsSummingToZeroAreRefused) {
    Hierarchy h = structured();
    EXPECT_STOPS_WITH(h.normalizeInitialWeights(),
                      "\n  Input error! The initial weights of the first level 'goal' sum to 0.\n"
                      "  Example: weight: {1.1:1} ; \n");
}

TEST(HierarchyWeights, PositionsOfWeightsAndNormsAreChecked) {
    Hierarchy h = structured();
    EXPECT_STOPS_WITH(h.loadTxtWeights({{"1.2", 1}}, true), "  Position '1.2' does not exists.\n");
    EXPECT_STOPS_WITH(h.loadTxtWeights({{"11", 1}}, true), "\n   Input error! Position = 11\n");
    EXPECT_STOPS_WITH(h.setInitialFnorm({{"21", 2}}, true), "\n   Input error! Position = 21\n");
    // Norms of 0 or below leave no entry here. 9.9 names no node and still passes with its 0,
    // whereas 21 with a norm of 2 was refused just above.
    h.setInitialFnorm({{"2.1", 2}, {"9.9", 0}, {"2.2", -1}}, true);
    EXPECT_EQ(h.fnorm_, (std::map<int, double>{{1, 2}}));
    EXPECT_EQ(h.fnormPos_, (std::map<std::string, double>{{"2.1", 2}}));
}

TEST(HierarchyAccessors, PrintAndKeepAsDescribed) {
    Hierarchy h("h.txt");
    // A base of 0 is kept without a word, while 2.5 is announced as a new value, with no line end
    // after it.
    EXPECT_EQ(printed([&] { h.setBase(0.0, false); }), "");
    EXPECT_EQ(h.getBase(), 0);
    EXPECT_EQ(printed([&] { h.setBase(2.5, false); }), "  - base (new value)= 2.5");
    // An invalid type is reported and the call returns, so the run goes on.
    EXPECT_EQ(printed([&] { h.setHtype(""); }),
              "  htype '' is not a valid type. \n  Valid types are: [top-down,dual,abc]\n");
    EXPECT_EQ(h.getHtype(), "");
    EXPECT_EQ(printed([&] { h.setHtype("dual"); }), "");
    h.setAggmethod("", true);
    EXPECT_EQ(h.getAggmethod(), "undef");
    EXPECT_EQ(printed([&] { h.setAggmethod("sum", false); }), "   - aggregation ... sum ... Ok!\n");
}

TEST(HierarchyReports, WeightsBeforeSolvingAndChildren) {
    Hierarchy h("h.txt");
    h.setStructure({"g", "c"}, Texts{{"g", "G"}, {"c", "P"}, {"c", "Q"}}, true);
    h.setChildren(Texts{{"1.1", "2.1"}, {"1.1", "2.2"}}, true);
    h.loadTxtWeights({{"1.1", 1}}, true);
    // Nodes 1 and 2 have no weight yet and are printed with 0.
    EXPECT_EQ(printed([&] { h.printHierarchyWeights(); }),
              "   weights (hierarchy):\n    level 1: 0(1) \n    level 2: 1(0) 2(0) \n\n");
    // The links printed are those passed in, not the hierarchy's own, which has no nodes 7 and 8.
    EXPECT_EQ(printed([&] { h.printChildren({{7, 8}}); }),
              "    children:  (prnt -> chld)\n    children::\n         7 => 8 \n");
    EXPECT_EQ(printed([&] { h.printVertexList(h.nodeSuccessors(0)); }), " 2 1\n");
}
