/*
 * These tests cover how text naming a node becomes a position, and how judgements are read and
 * shown as ratios. The name tests share one small hierarchy: resolve() either returns a position's
 * text or throws a Failure whose reason and source item are compared. The scale tests need no
 * hierarchy and separate reading a ratio from judging whether its value is usable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "text/NodeNames.h"
#include "text/Scale.h"

namespace {

// Goal; Price, Comfort; A, B, Price (a name given twice), 1.5 (a name that reads as a position).
NodeNames sample() {
    // The last list gives the nodes per level, 1 + 2 + 5 = 8, and has to match the entries above
    // it. Comfort2 is there to give a misspelt Comfort a second near match.
    return NodeNames({{"Goal", {1, 1}},
                      {"Price", {2, 1}},
                      {"Comfort", {2, 2}},
                      {"A", {3, 1}},
                      {"B", {3, 2}},
                      {"Price", {3, 3}},
                      {"1.5", {3, 4}},
                      {"Comfort2", {3, 5}}},
                     {1, 2, 5});
}

}  // namespace

TEST(NodeNames, ResolvesPositionsAndUniqueNames) {
    const NodeNames names = sample();
    struct Case { std::string text; std::string expected; };
    const std::vector<Case> cases = {
        {"2.1", "2.1"},          // a position stays as written
        {"02.1", "02.1"},        // read as a position: its own checks judge it
        {"9.9", "9.9"},          // a position of no node, and no node of that name
        {"Goal", "1.1"},
        {"Comfort", "2.2"},
        {"a.1", "a.1"},          // a mistyped position: left to the position's checks
        {"11", "11"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names.resolve(c.text), c.expected) << c.text;
    }
}

// Level 1 has one node, so 1.5 is no position although a node at 3.4 bears that name. It is
// refused with a hint instead of being resolved, whereas 9.9, which names nothing, passes through
// unchanged.
TEST(NodeNames, RefusesAmbiguousUnknownAndShadowedNames) {
    const NodeNames names = sample();
    struct Case { std::string text; std::string reason; };
    const std::vector<Case> cases = {
        {"Price", "the name 'Price' is not unique: 2.1, 3.3"},
        {"Comfrt", "no node is named 'Comfrt' (nearest: Comfort (2.2), Comfort2 (3.5))"},
        {"Xylophone", "no node is named 'Xylophone'"},
        {"1.5", "Position '1.5' does not exist; the node named '1.5' is 3.4"},
    };
    for (const Case& c : cases) {
        const std::optional<Failure> failure = failureOf([&] { names.resolve(c.text); });
        // The check must end the test here, because the lines below dereference the optional.
        ASSERT_TRUE(failure.has_value()) << c.text;
        EXPECT_EQ(failure->reason(), c.reason) << c.text;
        EXPECT_EQ(failure->source().item, c.text);
    }
}

TEST(Scale, ReadsRatiosAsWritten) {
    struct Case { std::string text; bool read; double value; };
    const std::vector<Case> cases = {
        {"3", true, 3}, {"1/3", true, 1.0 / 3}, {"0.333", true, 0.333}, {"2.5/5", true, 0.5}, {"1e1/4", true, 2.5},
        {"1/", false, 0}, {"/3", false, 0}, {"1/3/3", false, 0}, {"x", false, 0}, {"inf", false, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(readRatio(c.text, value), c.read) << c.text;
        // The value is compared only after a successful read, so what a refused text leaves in it
        // is not tested.
        if (c.read) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    // Reading and judging are separate steps: 1/0 and -3 are accepted as written, and isRatio()
    // then rejects their values, as it does 0.
    double value = 0;
    ASSERT_TRUE(readRatio("1/0", value));
    EXPECT_FALSE(isRatio(value));
    ASSERT_TRUE(readRatio("-3", value));
    EXPECT_FALSE(isRatio(value));
    EXPECT_FALSE(isRatio(0));
}

// Each ratio is turned into an intensity and back with the same last argument, so the original
// ratio should reappear. Ratios below 1 print as a reciprocal: 0.4 gives 1/2.5, since 1 / 0.4 =
// 2.5.
TEST(Scale, ShowsJudgementsOnTheirScale) {
    EXPECT_EQ(judgementOnScale(-1.5, Scale::intensity, 2), "-1.5");
    EXPECT_EQ(judgementOnScale(intensityOfRatio(3, 2), Scale::ratio, 2), "3");
    EXPECT_EQ(judgementOnScale(intensityOfRatio(1.0 / 3, 2), Scale::ratio, 2), "1/3");
    EXPECT_EQ(judgementOnScale(0, Scale::ratio, 2), "1");
    // A rounding remnant just below 0 must still print as 1, not as a reciprocal such as 1/1.
    EXPECT_EQ(judgementOnScale(-1e-17, Scale::ratio, 2), "1");
    EXPECT_EQ(judgementOnScale(intensityOfRatio(0.4, 10), Scale::ratio, 10), "1/2.5");
}
