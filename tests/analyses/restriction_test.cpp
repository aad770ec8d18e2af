/*
 * Checks the hierarchy cut down to one node and what lies below it, using the car example.
 * Restricting to the top node must reproduce the whole, down to the solved weights; restricting to
 * a criterion must drop the rest yet keep the original node numbers. A root text that names no
 * node is refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyses/restriction.h"
#include "hierarchy/Hierarchy.h"
#include "test_support.h"

namespace {

// Every call loads a hierarchy of its own, so solving one in a test cannot affect another test.
// The path starts at the source folder and does not depend on the working directory.
std::shared_ptr<Hierarchy> car() {
    auto h = std::make_shared<Hierarchy>(std::string(KORVAN_SOURCE_DIR) + "/examples/car.txt");
    h->load();
    return h;
}

}  // namespace

TEST(Restriction, ToTheTopNodeKeepsTheWholeHierarchy) {
    auto h = car();
    auto r = Hierarchy::restrictedTo(*h, "1.1");
    EXPECT_EQ(r->name(), "Car/[1.1]");
    for (int level : h->levels()) EXPECT_EQ(r->levelNodes(level), h->levelNodes(level)) << level;
    EXPECT_EQ(r->structure(), h->structure());
    EXPECT_EQ(r->childLinks(), h->childLinks());
    EXPECT_EQ(r->parentLinks(), h->parentLinks());
    for (int level : h->levels()) {
        EXPECT_EQ(r->levelParents(level), h->levelParents(level)) << level;
        EXPECT_EQ(r->levelName(level), h->levelName(level)) << level;
    }
    EXPECT_EQ(r->preferences().size(), 3u);
    EXPECT_EQ(r->flowNormsByPosition(), (std::map<std::string, double>{{"2.1", 2}}));
    TopDownResult restricted;
    TopDownResult whole;
    // Both hierarchies are solved before their last-level weights are read. The comparison is
    // exact, without tolerance, so the restricted one has to go through the same arithmetic.
    solveTopDown(*r, SolveSettings{}, restricted);
    solveTopDown(*h, SolveSettings{}, whole);
    EXPECT_EQ(r->lastLevelWeights(), h->lastLevelWeights());
    EXPECT_EQ(restricted.levels.back().flow->components.at(0).weights, whole.levels.back().flow->components.at(0).weights);
}

TEST(Restriction, ToACriterionHoldsItAndItsChildren) {
    auto h = car();
    auto r = Hierarchy::restrictedTo(*h, "2.2");
    EXPECT_EQ(r->levelNodes(2), (std::vector<int>{2}));
    EXPECT_EQ(r->levelNodes(3), (std::vector<int>{3, 4, 5}));
    // A level left without nodes can still be asked for and answers with an empty list, while
    // levels() no longer names it.
    EXPECT_TRUE(r->levelNodes(1).empty());
    EXPECT_EQ(r->levels(), (std::vector<int>{2, 3}));
    EXPECT_EQ(r->firstLevel(), 2);
    EXPECT_EQ(r->lastLevel(), 3);
    EXPECT_EQ(r->levelName(2), "Criteria");
    // The only flow norm belongs to 2.1, which is outside this restriction.
    EXPECT_TRUE(r->flowNormsByPosition().empty());
    // The new root's link to 1.1 must go, as it would lead to a node that is left out.
    EXPECT_EQ(r->parentLinks().count(2), 0u);
    EXPECT_TRUE(r->levelParents(2).empty());
    EXPECT_EQ(r->levelParents(3), (std::set<int>{2}));
    // The root carries weight 1 although the file gives criteria no weight.
    EXPECT_EQ(r->firstLevelWeightsByPosition(), (std::map<std::string, double>{{"2.2", 1}}));
    EXPECT_EQ(r->levelNodePositions(3), (std::vector<std::string>{"3.1", "3.2", "3.3"}));
    // Positions keep the full hierarchy's node numbers; nodes left out have none.
    EXPECT_EQ(r->positionIndex("3.2"), h->positionIndex("3.2"));
    EXPECT_EQ(r->positionName("2.2"), h->positionName("2.2"));
    EXPECT_EQ(r->positionIndex("2.1"), -1);
    EXPECT_EQ(r->positionIndex("1.1"), -1);
    EXPECT_EQ(r->positionName("1.1"), "");
}

TEST(Restriction, RootTextMustNameANode) {
    auto h = car();
    EXPECT_FAILS_WITH(Hierarchy::restrictedTo(*h, "2.9"), "  Position '2.9' does not exists.\n");
    // The text must match a position in full: a trailing dot is not forgiven. Text without any
    // dot, such as 21, fails earlier as malformed, with a message of its own.
    EXPECT_FAILS_WITH(Hierarchy::restrictedTo(*h, "2.1."), "  Position '2.1.' does not exists.\n");
    EXPECT_FAILS_WITH(Hierarchy::restrictedTo(*h, "21"), "\n   Input error! Position = 21\n");
}
