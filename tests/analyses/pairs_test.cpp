// The hierarchy built from a table of comparisons: solved, it gives the least-squares
// potentials of the merged pairs (an independent dense solve), labels its items by name,
// and refuses what makes no hierarchy before solving anything.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "analyses/pairs.h"
#include "driver/PairsRun.h"
#include "test_support.h"

namespace {

// A connected table of `n` items, inconsistent, with pairs repeated either way round.
PairsTable randomTable(int n, int rows, unsigned seed) {
    // The expected figures are computed from the same table, so the tests do not depend on which
    // values a standard library draws from this seed.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, n - 1);
    std::normal_distribution<double> value(0.5, 1.5);
    PairsTable table;
    for (int i = 0; i < n; ++i) table.items.push_back("item " + std::to_string(i));
    table.criteria = {""};
    for (int r = 0; r < rows; ++r) {
        // The first n - 1 rows chain each item to the next, which makes the table connected; later
        // rows pick at random. With 30 items and 200 rows, rows 0 to 28 are the chain and 171 are
        // random. Fewer than n - 1 rows would leave items unconnected.
        int a = r + 1 < n ? r : pick(rng);
        int b = r + 1 < n ? r + 1 : pick(rng);
        // No item is compared with itself: a random pair of equal items moves on to the next one,
        // the last item wrapping round to 0. This needs at least two items.
        if (a == b) b = (a + 1) % n;
        table.rows.push_back({0, a, b, 0, value(rng)});
    }
    return table;
}

// Least-squares potentials (mean 0) of the table with each pair's rows summed into one arc:
// x[first] - x[second] is to come near the pair's total.
Eigen::VectorXd leastSquaresPotentials(const PairsTable& table) {
    std::map<std::pair<int, int>, double> merged;
    for (const PairsTable::Row& r : table.rows) {
        // The smaller index comes first in the key, so a row written the other way round counts
        // with its sign turned: item 3 over item 1 by 2 adds -2 to the pair (1, 3).
        if (r.first < r.second) merged[{r.first, r.second}] += r.intensity;
        else merged[{r.second, r.first}] -= r.intensity;
    }
    const auto n = static_cast<Eigen::Index>(table.items.size());
    Eigen::MatrixXd laplace = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd flow = Eigen::VectorXd::Zero(n);
    for (const auto& [pair, total] : merged) {
        const auto [a, b] = pair;
        // Each merged pair adds one unit arc to the normal equations, however many rows it sums;
        // the rows show only in the total.
        laplace(a, a) += 1;
        laplace(b, b) += 1;
        laplace(a, b) -= 1;
        laplace(b, a) -= 1;
        flow(a) += total;
        flow(b) -= total;
    }
    // Pinned at 0 for the last item, then shifted to mean 0.
    Eigen::VectorXd x = Eigen::VectorXd::Zero(n);
    // The full Laplace matrix is singular, since adding a constant to all potentials changes no
    // difference. Leaving out the last row and column makes it positive definite, provided the
    // table is connected.
    x.head(n - 1) = laplace.topLeftCorner(n - 1, n - 1).ldlt().solve(flow.head(n - 1));
    return x.array() - x.mean();
}

}  // namespace

TEST(PairsHierarchy, SolvesToTheLeastSquaresPotentialsOfTheMergedPairs) {
    const PairsTable table = randomTable(30, 200, 7);
    const Eigen::VectorXd expected = leastSquaresPotentials(table);
    RunResult result;
    HierarchyOptions summed;
    // The reference adds up the rows of a pair, so the solver has to merge by sum too; an average
    // would give other potentials wherever a pair repeats.
    summed.aggregation = "sum";
    solvePairs(table, summed, result);
    ASSERT_EQ(result.topDown.levels.size(), 1u);
    ASSERT_TRUE(result.topDown.levels[0].flow);
    const FlowResult& flow = *result.topDown.levels[0].flow;
    ASSERT_EQ(flow.components.size(), 1u);
    const ComponentResult& c = flow.components[0];
    ASSERT_EQ(c.potentials.size(), table.items.size());
    double total = 0;
    // A weight is 2 to the power of the potential, divided by the total of these powers, so the
    // weights sum to 1.
    for (Eigen::Index i = 0; i < expected.size(); ++i) total += std::pow(2.0, expected(i));
    for (Eigen::Index i = 0; i < expected.size(); ++i) {
        // Items sit on level 2 and count from 1 in table order, so item 0 is vertex 2.1.
        const std::string vertex = "2." + std::to_string(i + 1);
        EXPECT_NEAR(c.potentials.at(vertex), expected(i), 1e-9) << vertex;
        EXPECT_NEAR(c.weights.at(vertex), std::pow(2.0, expected(i)) / total, 1e-12) << vertex;
    }
    EXPECT_TRUE(result.labelByName);
    EXPECT_EQ(result.levelNames.at(2), table.items);
    EXPECT_EQ(result.aggregation, "sum");
    EXPECT_TRUE(result.finished);
}

TEST(PairsHierarchy, RefusesWhatMakesNoHierarchyBeforeSolving) {
    PairsTable table = randomTable(4, 6, 1);
    table.hasCriterion = true;
    table.criteria = {"x", "y"};
    // One row must use y for its missing weight to matter. The first case weighs x and z only; the
    // other two give no weights at all and are refused for their method or base instead.
    table.rows[1].criterion = 1;
    const std::pair<HierarchyOptions, std::string> cases[] = {
        {{"pairs", 2, "sum", {{"x", 1}, {"z", 2}}}, "criterion \"y\" has no weight"},
        {{"pairs", 2, "median", {}}, "the aggregation method \"median\" is none of sum, average, undef"},
        {{"pairs", 1, "sum", {}}, "the base must be a number > 1"},
    };
    for (const auto& [options, reason] : cases) {
        RunResult result;
        const std::optional<Failure> failure = failureOf([&] { solvePairs(table, options, result); });
        ASSERT_TRUE(failure) << reason;
        EXPECT_EQ(failure->message(), "korvan: error: " + reason + "\n");
        EXPECT_EQ(failure->channel(), Channel::err);
        // The run is not even marked as started, so a refused table leaves no half-filled result
        // to report.
        EXPECT_FALSE(result.started) << reason;
    }
}

TEST(PairsRun, ReadsCriteriaWeights) {
    // The last colon separates name from number, so a:b:0.5 is criterion a:b with 0.5. Spaces
    // around either part are dropped.
    const std::map<std::string, double> weights = readCriteriaWeights(" speed : 2,a:b:0.5,comfort:1e-1");
    EXPECT_EQ(weights, (std::map<std::string, double>{{"speed", 2}, {"a:b", 0.5}, {"comfort", 0.1}}));
    EXPECT_TRUE(readCriteriaWeights("").empty());
    // Refused are a missing colon, number or name, a repeated criterion, a value that is no finite
    // number, and the empty item after a trailing comma.
    for (const char* bad : {"speed", "speed:", ":2", "speed:2,speed:3", "speed:two", "speed:inf", "a:1,"}) {
        EXPECT_TRUE(failureOf([&] { readCriteriaWeights(bad); })) << bad;
    }
}
