#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "test_support.h"

namespace {


// goal 1.1; criteria 2.1 to 2.3; alternatives 3.1 and 3.2.
Hierarchy structured() {
    Hierarchy h("h.txt");
    h.setStructure({"goal", "criteria", "alternatives"},
                   NameGroups{{"goal", {"G"}}, {"criteria", {"P", "Q", "R"}}, {"alternatives", {"A", "B"}}});
    return h;
}

Hierarchy linked() {
    Hierarchy h = structured();
    h.setChildren(NameGroups{{"1.1", {"2.1", "2.2", "2.3"}}, {"2.1", {"3.1", "3.2"}}, {"2.2", {"3.2", "3.1"}},
                             {"2.3", {"3.1", "3.2"}}});
    return h;
}

}  // namespace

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
        EXPECT_EQ(h.positionIndex(pos), -1) << pos;
        EXPECT_EQ(h.positionName(pos), "") << pos;
    }
    EXPECT_EQ(h.getLevelNodes(2), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h.getLevelNodesPosition(3), (std::vector<std::string>{"3.1", "3.2"}));
    EXPECT_EQ(h.levelNodeNames(1), (std::vector<std::string>{"G"}));
}

// Places 1 .. 12 and 10 levels: the positions' text order (2.1, 2.10, 2.11, 2.12, 2.2 ...
// and 1.1, 10.1, 2.1 ...) differs from the numbering order.
TEST(HierarchyStructure, PositionLookupsAgreeWhenTextAndNumberOrderDiffer) {
    std::vector<std::string> levels;
    NameGroups structure;
    for (int level = 1; level <= 10; ++level) {
        levels.push_back("L" + std::to_string(level));
        const int places = level == 2 || level == 10 ? 12 : 1;
        for (int place = 1; place <= places; ++place) {
            structure[levels.back()].push_back("n" + std::to_string(level) + "_" + std::to_string(place));
        }
    }
    Hierarchy h("h.txt");
    h.setStructure(levels, structure);
    ASSERT_EQ(h.nodesNumber_, 32);
    EXPECT_EQ(h.idx2name_.size(), 32u);
    ASSERT_EQ(h.idx2pos_.size(), 32u);
    for (int node = 0; node < 32; ++node) {
        const std::string& pos = h.idx2pos_[node];
        EXPECT_EQ(h.positionIndex(pos), node) << pos;
        const std::string place = pos.substr(pos.find('.') + 1);
        EXPECT_EQ(h.positionName(pos), "n" + std::to_string(h.idx2lev_.at(node)) + "_" + place) << pos;
    }
    EXPECT_EQ(h.idx2pos_.at(12), "2.12");
    EXPECT_EQ(h.positionIndex("10.12"), 31);
    EXPECT_EQ(h.positionIndex("10.13"), -1);
    EXPECT_EQ(h.positionIndex("11.1"), -1);
}

TEST(HierarchyChildren, ChildListsRunLastGivenFirst) {
    Hierarchy h = linked();
    EXPECT_EQ(h.nodeSuccessors(0), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(h.nodeSuccessors(2), (std::vector<int>{4, 5}));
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
    EXPECT_EQ(h.leaveslevel_.at(0), 2);
    h.setLevelParents();
    EXPECT_EQ(h.levelParents_.at(3), (std::set<int>{1, 2, 3}));
}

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

TEST(HierarchyChildren, ChildrenMustLieOnOneLevelBelowTheirParent) {
    struct Case { NameGroups children; std::string message; };
    const std::vector<Case> cases = {
        {{{"1.1", {"2.1", "3.1"}}}, "\n   Input error! Children of parent 1.1 lie on more than one level.\n"},
        {{{"2.1", {"2.2"}}}, "\n   Input error! Children of parent 2.1 should lie on a level below it.\n"},
        {{{"2.1", {"2.1"}}}, "\n   Input error! Children of parent 2.1 should lie on a level below it.\n"},
        {{{"3.1", {"1.1"}}}, "\n   Input error! Children of parent 3.1 should lie on a level below it.\n"},
    };
    for (const auto& c : cases) {
        Hierarchy h = structured();
        EXPECT_FAILS_WITH(h.setChildren(c.children), c.message);
    }
    Hierarchy skipping = structured();
    skipping.setChildren(NameGroups{{"1.1", {"3.1"}}});
    EXPECT_EQ(skipping.leaveslevel_.at(0), 3);
}

TEST(HierarchyStructure, LevelListMustNumberEveryNodeOnce) {
    Hierarchy twice("h.txt");
    EXPECT_FAILS_WITH(twice.setStructure({"a", "b", "a"}, NameGroups{{"a", {"x"}}}),
                      "\n  Input error! Level 'a' is listed twice in 'levels'.\n");
    Hierarchy unknown("h.txt");
    EXPECT_FAILS_WITH(unknown.setStructure({"a"}, NameGroups{{"a", {"x"}}, {"c", {"y"}}}),
                      "\n  Input error! Structure level 'c' is not in 'levels'.\n");
    Hierarchy empty("h.txt");
    EXPECT_FAILS_WITH(empty.setStructure({}, NameGroups{}),
                      "\n  Input error! No levels are defined (section 'levels' is missing or empty).\n");
}

TEST(HierarchyWeights, FirstLevelNormalisedAndMissingWeightsReadZero) {
    Hierarchy h("h.txt");
    h.setStructure({"c", "a"}, NameGroups{{"c", {"X", "Y", "Z"}}, {"a", {"A"}}});
    h.loadInitialWeights({{"1.1", 2}, {"1.2", 6}});
    h.normalizeInitialWeights();
    EXPECT_EQ(h.firstlevelWeights_, (std::map<int, double>{{0, 0.25}, {1, 0.75}, {2, 0}}));
    EXPECT_EQ(h.firstlevelWeightsPos_.at("1.2"), 0.75);
    EXPECT_EQ(h.getLevelWeights(1, false).at("X"), 0.25);
}

TEST(HierarchyWeights, FirstLevelWeightsSummingToZeroAreRefused) {
    Hierarchy h = structured();
    EXPECT_FAILS_WITH(h.normalizeInitialWeights(),
                      "\n  Input error! The initial weights of the first level 'goal' sum to 0.\n"
                      "  Example: weight: {1.1:1} ; \n");
}

TEST(HierarchyWeights, PositionsOfWeightsAndNormsAreChecked) {
    Hierarchy h = structured();
    EXPECT_FAILS_WITH(h.loadInitialWeights({{"1.2", 1}}), "  Position '1.2' does not exists.\n");
    EXPECT_FAILS_WITH(h.loadInitialWeights({{"11", 1}}), "\n   Input error! Position = 11\n");
    EXPECT_FAILS_WITH(h.setInitialFnorm({{"21", 2}}), "\n   Input error! Position = 21\n");
    h.setInitialFnorm({{"2.1", 2}, {"9.9", 0}, {"2.2", -1}});
    EXPECT_EQ(h.fnorm_, (std::map<int, double>{{1, 2}}));
    EXPECT_EQ(h.fnormPos_, (std::map<std::string, double>{{"2.1", 2}}));
}


TEST(HierarchyAccessors, AggregationAndModelAsDescribed) {
    Hierarchy h("h.txt");
    h.setHtype("");
    h.setHtype("dual");
    EXPECT_EQ(h.loadMessages(),
              (std::vector<std::string>{"  htype '' is not a valid type. \n  Valid types are: [top-down,dual,abc]\n"}));
    EXPECT_EQ(h.htype_, "dual");
    h.setAggmethod("");
    EXPECT_EQ(h.aggmethod_, "undef");
    h.setAggmethod("sum");
    EXPECT_EQ(h.aggmethod_, "sum");
}
