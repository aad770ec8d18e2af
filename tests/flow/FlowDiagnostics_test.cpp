/*
 * Checks the consistency diagnostics of a Flow: the reports on COP, rank reversal and
 * transitivity, and the repair of a cycle whose values do not add up. The verdict cases build a
 * flow, solve it and compare the complete report texts, because the first two reports set the
 * solved potentials against the arc values. The cycle tests work on flows that are made but not
 * solved.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "flow/Flow.h"
#include "flow/flow_testing.h"
#include "test_support.h"

namespace {

// The method "undef" keeps opposite arcs apart; merged into one arc, the "opposite arcs" case
// could not show its reversal.
std::shared_ptr<Flow> solved(int vertices, const std::vector<Arc>& arcs) {
    auto flow = madeFlow(indexNames(vertices), arcs, "undef");
    flow->solve();
    return flow;
}

// The fixed frames around the reports, so that a case spells out only its verdict. Spaces count,
// as in the blank-looking last line of the transitivity frame.
const std::string kCopHead = "# testing COP ---------------------------\n\n";
const std::string kCopTail = "\n# end of testing COP ---------------------------\n\n";
const std::string kRankHead = "# testing rank reversality ------------ \n";
const std::string kRankTail = "# end of testing rank reversality --------- \n\n";
const std::string kTransHead = "# testing flow transitivity --------------- \n";
const std::string kTransTail = "# end of testing flow transitivity ----------\n \n";

}  // namespace

// In "order violated" the potentials are 2/3, 1/3 and -1. Arc 2 (2->0) spans 5/3 and arc 1 (2->1)
// spans 4/3, so Xdiff is 1/3, yet their values differ by 1 - 2 = -1: opposite signs break COP.
// With opposite arcs of 1 and 2 the fitted difference on arc 0 is (1 - 2) / 2 = -0.5 against a
// positive value, which is a rank reversal.
TEST(Diagnostics, VerdictsOnSolvedFlows) {
    struct Case {
        std::string label;
        int vertices;
        std::vector<Arc> arcs;
        std::string cop, rank, transitivity;
    };
    const std::vector<Case> cases{
        {"consistent triangle", 3, {{1, 0, 1}, {2, 1, 1}, {2, 0, 2}},
         kCopHead + "  COP is satisfied. \n" + kCopTail,
         kRankHead + "  Rank reversal is not present.\n" + kRankTail, kTransHead + "OK!\n" + kTransTail},
        {"order violated", 3, {{1, 0, 1}, {2, 1, 2}, {2, 0, 1}},
         kCopHead + "  COP failed on the arc-pairs (i,j):\n    (2,1); Xdiff = 0.333333; Fdiff = -1\n" +
             kCopTail,
         kRankHead + "  Rank reversal is not present.\n" + kRankTail, kTransHead + "OK!\n" + kTransTail},
        {"opposite arcs", 2, {{1, 0, 1}, {0, 1, 2}}, kCopHead + "  COP is satisfied. \n" + kCopTail,
         kRankHead + "  Rank reversal is present on arcs: {0}\n  arc ->    Xdiff    Flow value \n"
                     "    0 ->     -0.5             1\n" + kRankTail,
         kTransHead + "  Flow is not transitive. \n" + kTransTail},
        {"directed cycle, all potentials 0", 3, {{1, 0, 1}, {2, 1, 1}, {0, 2, 1}},
         kCopHead + "  COP is satisfied. \n" + kCopTail,
         kRankHead + "  Rank reversal is not present.\n" + kRankTail,
         kTransHead + "  Flow is not transitive. \n" + kTransTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto flow = solved(c.vertices, c.arcs);
        std::ostringstream cop;
        std::ostringstream rank;
        std::ostringstream transitivity;
        flow->testCOP(cop);
        flow->testRankReversal(rank);
        flow->testTransitivity(transitivity);
        EXPECT_EQ(cop.str(), c.cop);
        EXPECT_EQ(rank.str(), c.rank);
        EXPECT_EQ(transitivity.str(), c.transitivity);
    }
}

// Equal neighbouring flags count as one run, and the last run joins the first round the cycle:
// {true, true, false, false, true} shrinks to one true and one false run and passes. Alternating
// twice fails, and so does a path that starts with false.
TEST(Diagnostics, CycleTransitivityCollapsesRuns) {
    struct Case {
        std::vector<bool> flags;
        bool transitive;
    };
    const std::vector<Case> cases{
        {{true}, false},
        {{true, false}, true},
        {{true, false, false}, true},
        {{true, true, false, false, true}, true},
        {{true, false, true, false}, false},
        {{false, true}, false},
        {{true, true, true}, false},
    };
    // No arcs are loaded, so the verdict can come from the path alone.
    Flow flow("F");
    for (const Case& c : cases) {
        std::vector<std::pair<int, bool>> path;
        for (bool f : c.flags) path.emplace_back(static_cast<int>(path.size()), f);
        EXPECT_EQ(flow.isCycleTransitive(path), c.transitive) << path.size() << " steps";
    }
}

// Round the cycle the gain is 1 + 1 - 3 = -1. The correction shares it among the three arcs, a
// third for each: 4/3 + 4/3 - 8/3 = 0.
TEST(Diagnostics, MakeCycleConsistentSpreadsTheGain) {
    auto flow = madeFlow(indexNames(3), {{1, 0, 1}, {2, 1, 1}, {2, 0, 3}}, "undef");
    std::ostringstream gains;
    flow->showFlowGainAlongBasicCycles(gains);
    EXPECT_EQ(gains.str(), "  Flow gain along basic cycles:\n  Comp. 1\n    - chord: 0 Fgain: -1\n\n");
    flow->makeCycleConsistent(0);
    EXPECT_NEAR(flow->flowGainAlongCycle(0, 0, false), 0, 1e-15);
    EXPECT_NEAR(flow->df_[0], 1 + 1.0 / 3, 1e-15);
    EXPECT_NEAR(flow->df_[2], 3 - 1.0 / 3, 1e-15);

    // A gain below 1e-15 is left alone.
    auto tiny = madeFlow(indexNames(3), {{1, 0, 0.3}, {2, 1, 0.1}, {2, 0, 0.4}}, "undef");
    double gain = tiny->flowGainAlongCycle(0, 0, false);
    // These two assertions keep the case meaningful: rounding has to leave a gain that is not zero
    // but lies under the threshold.
    ASSERT_NE(gain, 0);
    ASSERT_LT(std::abs(gain), 1e-15);
    std::vector<double> before = tiny->df_;
    tiny->makeCycleConsistent(0);
    EXPECT_EQ(tiny->df_, before);
}

// Transitivity can be tested only after makeFlow() and only on values that are not negative.
TEST(DiagnosticsErrors, TransitivityNeedsAMadeNonNegativeFlow) {
    auto loaded = loadedFlow(indexNames(2), {{1, 0, 1}});
    std::ostringstream out;
    EXPECT_FAILS_WITH(loaded->testTransitivity(out), "\n Run Flow::makeFlow() first. After you may test  transitivity.\n\n");
    auto negative = madeFlow(indexNames(2), {{1, 0, -1}});
    const std::string message = failureText([&] { negative->testTransitivity(out); });
    // Only the end of the message is compared. It shows 1 for the arc of -1, as the listing prints
    // negative arcs reversed.
    const std::string tail = "    df: {1}\n\nFlow MUST be >= 0.\n";
    // A shorter message would make the unsigned subtraction below wrap round and substr() throw.
    ASSERT_GE(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
}
