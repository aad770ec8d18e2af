#include <gtest/gtest.h>

#include "analyses/warnings.h"
#include "flow/FlowDiagnose.h"
#include "flow/flow_testing.h"

namespace {

// A wheel of n rim vertices around a hub, its spokes and rim arcs of uneven values: one
// component, every arc on a cycle (no bridge), n * 2 arcs.
std::vector<Arc> wheel(int n) {
    std::vector<Arc> arcs;
    for (int v = 1; v <= n; ++v) {
        arcs.push_back({0, v, 1.0 + (v * 7 % 5)});
        arcs.push_back({v, v % n + 1, 0.5 * (v * 3 % 4) - 0.7});
    }
    return arcs;
}

FlowResult diagnosedFlow(const Flow& flow, const DiagnoseOptions& options) {
    FlowResult result = resultOf(flow);
    diagnoseFlow(flow, result, options);
    return result;
}

}  // namespace

// --diagnose=K on a large component: the worst judgements are those of the unbounded run, cut
// to the bound on their leave-one-out work (never below the first five), the rest counted and
// named in a warning.
TEST(FlowDiagnose, LeaveOneOutWorkIsBounded) {
    auto flow = madeFlow(indexNames(41), wheel(40));
    flow->solve();
    const FlowResult all = diagnosedFlow(*flow, {true, 60});
    ASSERT_EQ(all.components.at(0).diagnostics->worst.size(), 60u);
    EXPECT_EQ(all.components.at(0).diagnostics->worstLeftOut, 0u);
    struct Case {
        std::size_t bound;
        std::size_t listed;
    };
    for (const Case& k : {Case{80 * 12, 12}, Case{80 * 2, 5}, Case{80 * 100, 60}}) {
        const FlowResult cut = diagnosedFlow(*flow, {true, 60, k.bound});
        const ComponentDiagnostics& d = *cut.components.at(0).diagnostics;
        ASSERT_EQ(d.worst.size(), k.listed) << k.bound;
        EXPECT_EQ(d.worstLeftOut, 60 - k.listed) << k.bound;
        for (std::size_t i = 0; i < k.listed; ++i) {
            const WorstJudgement& expected = all.components.at(0).diagnostics->worst[i];
            EXPECT_EQ(d.worst[i].arc, expected.arc) << k.bound << " #" << i;
            ASSERT_TRUE(d.worst[i].implied && expected.implied) << k.bound << " #" << i;
            EXPECT_DOUBLE_EQ(*d.worst[i].implied, *expected.implied) << k.bound << " #" << i;
        }
        RunResult run;
        run.topDown.levels.push_back({2, "level", cut});
        const std::vector<std::string> warnings = solveWarnings(run);
        if (k.listed == 60) {
            EXPECT_TRUE(warnings.empty()) << k.bound;
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << k.bound;
        EXPECT_EQ(warnings[0], "Warning: the diagnosis of component 1 of flow 'test' lists its " + std::to_string(k.listed) +
                                   " worst judgements, not 60: the exact values of each take a solve over its 80 arcs, "
                                   "and the solves of a component are bounded.\n");
    }
}
