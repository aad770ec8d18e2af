#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "hierarchy/Hierarchy.h"
#include "draws_fixture.h"
#include "test_support.h"

namespace {

// One goal over six items, every pair judged twice: the true differences plus normal noise.
std::filesystem::path flatHierarchy(double noise) {
    const double truth[] = {1.0, 0.6, 0.3, 0.0, -0.4, -0.9};
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal(0, noise);
    std::ostringstream arcs;
    for (int round = 0; round < 2; ++round) {
        for (int a = 0; a < 6; ++a) {
            for (int b = a + 1; b < 6; ++b) {
                if (arcs.tellp() > 0) arcs << ", ";
                arcs << "(2." << a + 1 << ",2." << b + 1 << "):" << truth[a] - truth[b] + normal(random);
            }
        }
    }
    const auto path = std::filesystem::temp_directory_path() / "korvan-draws-flat.txt";
    std::ofstream(path) << "name: {Flat};\nbase: {2};\nlevels: {Goal, Items};\n"
                        << "structure: {Goal:{G}, Items:{A, B, C, D, E, F}};\n"
                        << "children: {1.1:{2.1, 2.2, 2.3, 2.4, 2.5, 2.6}};\nweight: {1.1:1};\n"
                        << "preferences: {1.1:{" << arcs.str() << "}};\naggregation: {undef};\nhtype: {top-down};\n";
    return path;
}

// A goal over three criteria over four items (draws_fixture.h): both levels have noise to
// propagate.
std::filesystem::path deepHierarchy() {
    const auto path = std::filesystem::temp_directory_path() / "korvan-draws-deep.txt";
    std::ofstream(path) << deepHierarchyText("Deep");
    return path;
}

struct Solved {
    Hierarchy h;
    TopDownResult result;
};

SolveSettings uncertain(const UncertaintyOptions& options) {
    SolveSettings settings;
    settings.uncertainty = options;
    return settings;
}

void solve(Solved& s, const UncertaintyOptions& options) {
    s.h.load();
    solveTopDown(s.h, uncertain(options), s.result);
}

// On one level the draws sample the weights' distribution that the closed form approximates:
// their intervals agree within the draws' own error, and the probabilities of ranking first
// add up to 1 with the point ranking's first most likely.
TEST(HierarchyDraws, OneLevelDrawsAgreeWithTheClosedForm) {
    Solved s{Hierarchy(flatHierarchy(0.15).string()), {}};
    const UncertaintyOptions options = withDraws(16000, 9);
    solve(s, options);
    ASSERT_TRUE(s.result.propagated);  // one solved level: the draws of its own noise
    const ComponentResult& c = s.result.levels.back().flow->components.at(0);
    ASSERT_TRUE(c.uncertainty && c.uncertainty->estimable());
    const std::map<int, double> before = s.h.levelWeights(2);
    const std::optional<PropagatedUncertainty> p = s.h.propagateUncertainty(s.result, uncertain(options));
    ASSERT_TRUE(p);
    EXPECT_EQ(before, s.h.levelWeights(2));
    // The level solved again in every draw with its arcs perturbed: the same law.
    UncertaintyOptions again = options;
    again.linearDraws = false;
    const std::optional<PropagatedUncertainty> solvedAgain = s.h.propagateUncertainty(s.result, uncertain(again));
    ASSERT_TRUE(solvedAgain);
    ASSERT_EQ(p->weights.size(), solvedAgain->weights.size());
    for (std::size_t k = 0; k < p->weights.size(); ++k) {
        const PropagatedWeight& a = p->weights[k];
        const PropagatedWeight& b = solvedAgain->weights[k];
        EXPECT_EQ(s.result.propagated->weights[k].pFirst, a.pFirst);
        EXPECT_NEAR(a.pFirst, b.pFirst, 0.02) << a.vertex;  // about 5 standard errors at 16,000 draws
        EXPECT_NEAR(std::log(a.low), std::log(b.low), 0.05 * std::abs(std::log(a.low))) << a.vertex;
        EXPECT_NEAR(std::log(a.high), std::log(b.high), 0.05 * std::abs(std::log(a.high))) << a.vertex;
    }
    ASSERT_EQ(c.weights.size(), p->weights.size());
    double total = 0;
    std::size_t k = 0;
    for (const auto& [vertex, weight] : c.weights) {
        const PropagatedWeight& drawn = p->weights[k];
        const NodeUncertainty& closed = c.uncertainty->nodes[k++];
        EXPECT_EQ(vertex, drawn.vertex);
        // Half-widths on the log scale, where the closed form is symmetric.
        const double closedLow = std::log(weight / closed.weightLow);
        const double closedHigh = std::log(closed.weightHigh / weight);
        EXPECT_NEAR(closedLow, std::log(weight / drawn.low), 0.08 * closedLow) << vertex;
        EXPECT_NEAR(closedHigh, std::log(drawn.high / weight), 0.08 * closedHigh) << vertex;
        total += drawn.pFirst;
    }
    EXPECT_NEAR(1, total, 1e-12);
    EXPECT_GT(p->weights[0].pFirst, 0.5);  // 2.1, the largest true potential
}

// Two noisy levels: the draws from each level's linear response give the figures that solving
// every level again in every draw gives, within the draws' own error.
TEST(HierarchyDraws, LinearDrawsAgreeWithSolvingEveryLevelAgain) {
    const std::string file = deepHierarchy().string();
    auto propagated = [&file](bool linear) {
        Solved s{Hierarchy(file), {}};
        UncertaintyOptions options = withDraws(6000, 21);
        options.linearDraws = linear;
        solve(s, options);
        EXPECT_TRUE(s.result.propagated);
        EXPECT_TRUE(s.result.propagated->quietLevels.empty());
        const std::map<int, double> before = s.h.levelWeights(2);
        std::optional<PropagatedUncertainty> p = s.h.propagateUncertainty(s.result, uncertain(options));
        EXPECT_EQ(before, s.h.levelWeights(2));  // the criteria's point weights are back
        return *p;
    };
    const PropagatedUncertainty linear = propagated(true);
    const PropagatedUncertainty again = propagated(false);
    ASSERT_EQ(again.weights.size(), linear.weights.size());
    for (std::size_t k = 0; k < linear.weights.size(); ++k) {
        const PropagatedWeight& a = linear.weights[k];
        const PropagatedWeight& b = again.weights[k];
        EXPECT_EQ(b.vertex, a.vertex);
        EXPECT_NEAR(b.low, a.low, 0.06 * b.low) << a.vertex;
        EXPECT_NEAR(b.high, a.high, 0.06 * b.high) << a.vertex;
        EXPECT_NEAR(b.pFirst, a.pFirst, 0.03) << a.vertex;
    }
}

// The same seed gives the same figures whatever the thread count; another seed other ones.
TEST(HierarchyDraws, DrawsDependOnTheSeedAlone) {
    const std::string file = flatHierarchy(0.3).string();
    auto figures = [&file](std::uint64_t seed, int threads) {
        setThreads(threads);
        Solved s{Hierarchy(file), {}};
        const UncertaintyOptions options = withDraws(200, seed);
        solve(s, options);
        const std::optional<PropagatedUncertainty> p = s.h.propagateUncertainty(s.result, uncertain(options));
        std::vector<double> out;
        for (const PropagatedWeight& w : p->weights) {
            out.insert(out.end(), {w.low, w.high, w.pFirst});
        }
        return out;
    };
    const std::vector<double> one = figures(3, 1);
    EXPECT_EQ(one, figures(3, 3));
    EXPECT_NE(one, figures(4, 1));
    setThreads(2);
}

}  // namespace
