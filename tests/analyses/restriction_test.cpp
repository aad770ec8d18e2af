/*
 * Restricts the car example to one of its nodes and compares the new hierarchy with the full one:
 * first from the top node, where the two must agree and solve alike, then from a criterion, where
 * only its own branch remains. The last test checks the messages for root texts that match no
 * node. Each test loads its own copy through car().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyses/restriction.h"
#include "hierarchy/Hierarchy.h"
#include "test_support.h"

namespace {

std::shared_ptr<Hierarchy> car() {
    auto h = std::make_shared<Hierarchy>(std::string(KORVAN_SOURCE_DIR) + "/examples/car.txt");
    h->load();
    return h;
}

}  // namespace

TEST(Restriction, ToTheTopNodeKeepsTheWholeHierarchy) {
    auto h = car();
    auto r = restrictHierarchy(*h, "1.1");
    EXPECT_EQ(r->name_, "Car/[1.1]");
    EXPECT_EQ(r->fileName_, "1.1");
    // Node numbers run level by level: 1.1 is 0, 2.1 and 2.2 are 1 and 2, and 3.1 to 3.3 are 3 to
    // 5.
    EXPECT_EQ(restrictedNodes(*h, 0), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(r->structure_, h->structure_);
    EXPECT_EQ(r->children_, h->children_);
    EXPECT_EQ(r->parents_, h->parents_);
    EXPECT_EQ(r->levelParents_, h->levelParents_);
    EXPECT_EQ(r->levelNames_, h->levelNames_);
    EXPECT_EQ(r->preferences_.size(), 3u);
    EXPECT_EQ(r->fnormPos_, (std::map<std::string, double>{{"2.1", 2}}));
    TopDownResult restricted;
    TopDownResult whole;
    solveTopDown(*r, restricted);
    solveTopDown(*h, whole);
    // Read only after both have been solved, and compared exactly, without a tolerance.
    EXPECT_EQ(r->lastlevelWeights_, h->lastlevelWeights_);
    EXPECT_EQ(restricted.levels.back().flow->components.at(0).weights, whole.levels.back().flow->components.at(0).weights);
}

TEST(Restriction, ToACriterionHoldsItAndItsChildren) {
    auto h = car();
    auto r = restrictHierarchy(*h, "2.2");
    EXPECT_EQ(restrictedNodes(*h, 2), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(r->levelsIdx_, (std::vector<int>{2, 3}));
    EXPECT_EQ(r->firstLevel_, 2);
    EXPECT_EQ(r->lastLevel_, 3);
    EXPECT_EQ(r->getLevelName(2), "Criteria");
    // The file's one flow norm belongs to 2.1, which is outside this branch.
    EXPECT_TRUE(r->fnorm_.empty());
    // In the full hierarchy 2.2 hangs under 1.1; as the root it must have no parent, and neither
    // may its level.
    EXPECT_EQ(r->parents_.count(2), 0u);
    EXPECT_EQ(r->levelParents_.count(2), 0u);
    EXPECT_EQ(r->levelParents_.at(3), (std::set<int>{2}));
    // The root carries weight 1 although the file gives criteria no weight.
    EXPECT_EQ(r->firstlevelWeightsPos_, (std::map<std::string, double>{{"2.2", 1}}));
    EXPECT_EQ(r->getLevelNodesPosition(3), (std::vector<std::string>{"3.1", "3.2", "3.3"}));
    // Positions keep the full hierarchy's node numbers; nodes left out have none.
    EXPECT_EQ(r->positionIndex("3.2"), h->positionIndex("3.2"));
    EXPECT_EQ(r->positionName("2.2"), h->positionName("2.2"));
    EXPECT_EQ(r->positionIndex("2.1"), -1);
    EXPECT_EQ(r->positionIndex("1.1"), -1);
    EXPECT_EQ(r->positionName("1.1"), "");
}

TEST(Restriction, RootTextMustNameANode) {
    auto h = car();
    EXPECT_FAILS_WITH(restrictHierarchy(*h, "2.9"), "  Position '2.9' does not exists.\n");
    // A trailing dot is not trimmed away; the text is looked up as it stands. Text without a dot,
    // as below, gets a different message.
    EXPECT_FAILS_WITH(restrictHierarchy(*h, "2.1."), "  Position '2.1.' does not exists.\n");
    EXPECT_FAILS_WITH(restrictHierarchy(*h, "21"), "\n   Input error! Position = 21\n");
}
