#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "analyses/group.h"
#include "hierarchy/Hierarchy.h"
#include "input/GroupInfo.h"
#include "test_support.h"
#include "../hierarchy/draws_fixture.h"
#include "../flow/dense_reference.h"

namespace fs = std::filesystem;

namespace {

const double truth[] = {0.8, 0.3, -0.2, -0.9};

// The pairs of four items (0-based) judged `rounds` times each with normal noise of `noise`,
// as a preference list on level 2.
std::string judged(const std::vector<std::pair<int, int>>& pairs, int rounds, double noise, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal(0, noise);
    std::ostringstream arcs;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [a, b] : pairs) {
            if (arcs.tellp() > 0) arcs << ", ";
            arcs << "(2." << a + 1 << ",2." << b + 1 << "):" << truth[a] - truth[b] + normal(random);
        }
    }
    return arcs.str();
}

std::string member(const std::string& name, const std::string& arcs) {
    return "name: {" + name + "};\nbase: {2};\nlevels: {Goal, Items};\nstructure: {Goal:{G}, Items:{A, B, C, D}};\n"
           "children: {1.1:{2.1, 2.2, 2.3, 2.4}};\nweight: {1.1:1};\npreferences: {1.1:{" + arcs +
           "}};\naggregation: {undef};\nhtype: {top-down};\n";
}

const std::vector<std::pair<int, int>> allPairs{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
const std::vector<std::pair<int, int>> cycle{{0, 1}, {1, 2}, {2, 3}, {3, 0}};

// A group folder: ann judges every pair twice, bob the cycle A-B-C-D-A three times, noisier;
// bob weighs three times ann. The group sums the members' arcs on each pair.
std::string teamFolder() {
    const fs::path dir = fs::temp_directory_path() / ("korvan-group-draws-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "group.info") << "name: {Team};\nmembers: {ann, bob};\nweight: {ann:1, bob:3};\n"
                                         "aggregation: {sum};\ngtype: {};\nmethod: {onestep};\n";
    std::ofstream(dir / "ann.txt") << member("ann", judged(allPairs, 2, 0.2, 3));
    std::ofstream(dir / "bob.txt") << member("bob", judged(cycle, 3, 0.4, 4));
    return dir.string() + "/";
}

GroupResult solvedGroup(const std::string& folder, const UncertaintyOptions& options) {
    GroupInfo info(folder);
    RunResult run;
    loadGroup(info, run);
    SolveSettings settings;
    settings.uncertainty = options;
    solveGroup(info, settings, run.group);
    return std::move(run.group);
}

// The q quantile of the values (sorted in place), linear between order statistics.
double quantileOf(std::vector<double>& values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

}  // namespace

// The group's draws sample x0 + sum over members of w_m sigma_m s_m L_G+ B_m^T z_m (s_m the
// draw of sigma's own uncertainty): normal, given the s_m, with covariance
// sum w_m^2 sigma_m^2 s_m^2 L_G+ L_m L_G+. Drawn here from that covariance by its own
// Cholesky factors, on the Laplace matrices of the fixture's pairs: the weights' intervals and
// the probabilities of ranking first agree within the draws' error.
TEST(GroupDraws, AgreeWithASimulationOfTheMembersNoise) {
    const int draws = 16000;
    const GroupResult group = solvedGroup(teamFolder(), withDraws(draws, 11));
    ASSERT_TRUE(group.joined && group.propagated);
    EXPECT_TRUE(group.propagated->quietMembers.empty());
    const ComponentResult& joined = group.joined->components.at(0);
    ASSERT_EQ(joined.potentials.size(), 4u);
    Eigen::VectorXd x0(4);
    for (int i = 0; i < 4; ++i) x0[i] = (joined.potentials.begin() + i)->second;

    const Eigen::MatrixXd joinedL = denseLaplacian(4, allPairs);  // the sum merges each pair into one arc
    const Eigen::MatrixXd P = joinedL.completeOrthogonalDecomposition().pseudoInverse();
    struct Part { Eigen::MatrixXd factor; double sigma; long dof; };
    std::vector<Part> parts;
    const std::vector<std::pair<std::string, double>> weights{{"ann", 0.25}, {"bob", 0.75}};
    for (const auto& [name, weight] : weights) {
        const ComponentUncertainty& u = *group.members.at(name).components.at(0).uncertainty;
        ASSERT_TRUE(u.estimable());
        Eigen::MatrixXd L = name == "ann" ? 2 * denseLaplacian(4, allPairs) : 3 * denseLaplacian(4, cycle);
        const Eigen::MatrixXd covariance = weight * weight * P * L * P + 1e-14 * Eigen::MatrixXd::Identity(4, 4);
        parts.push_back({covariance.llt().matrixL(), u.sigma, u.dof});
    }
    std::mt19937_64 random(99);
    std::normal_distribution<double> normal(0, 1);
    std::vector<std::vector<double>> samples(4);
    std::vector<int> firsts(4, 0);
    for (int d = 0; d < 40000; ++d) {
        Eigen::VectorXd x = x0;
        for (const Part& part : parts) {
            std::chi_squared_distribution<double> chi(static_cast<double>(part.dof));
            const double s = part.sigma * std::sqrt(static_cast<double>(part.dof) / chi(random));
            Eigen::VectorXd u(4);
            for (int i = 0; i < 4; ++i) u[i] = normal(random);
            x += s * part.factor * u;
        }
        Eigen::VectorXd w = x.unaryExpr([](double v) { return std::pow(2.0, v); });
        w /= w.sum();
        Eigen::Index best = 0;
        w.maxCoeff(&best);
        ++firsts[static_cast<std::size_t>(best)];
        for (int i = 0; i < 4; ++i) samples[static_cast<std::size_t>(i)].push_back(w[i]);
    }
    const std::vector<PropagatedWeight>& drawn = group.propagated->weights;
    ASSERT_EQ(drawn.size(), 4u);
    double total = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].vertex, (joined.weights.begin() + static_cast<long>(i))->first);
        const double weight = (joined.weights.begin() + static_cast<long>(i))->second;
        const double low = quantileOf(samples[i], 0.025);
        const double high = quantileOf(samples[i], 0.975);
        // Half-widths on the log scale.
        EXPECT_NEAR(std::log(weight / low), std::log(weight / drawn[i].low), 0.06 * std::log(weight / low)) << i;
        EXPECT_NEAR(std::log(high / weight), std::log(drawn[i].high / weight), 0.06 * std::log(high / weight)) << i;
        EXPECT_NEAR(firsts[i] / 40000.0, drawn[i].pFirst, 0.02) << i;
        total += drawn[i].pFirst;
    }
    EXPECT_NEAR(1, total, 1e-12);
}

// A group of one member, weight 1, draws what the member's own hierarchy draws: its levels
// with their own noise (the criteria's weights too), then its last level.
TEST(GroupDraws, OneMemberDrawsAsItsHierarchy) {
    const fs::path dir = fs::temp_directory_path() / ("korvan-group-draws-one-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "solo.txt") << deepHierarchyText("solo");
    std::ofstream(dir / "group.info") << "name: {Solo};\nmembers: {solo};\nweight: {solo:1};\naggregation: {sum};\n"
                                         "gtype: {};\nmethod: {onestep};\n";
    const UncertaintyOptions options = withDraws(8000, 5);
    const GroupResult group = solvedGroup(dir.string() + "/", options);
    ASSERT_TRUE(group.propagated);
    Hierarchy h((dir / "solo.txt").string());
    h.load();
    SolveSettings settings;
    settings.uncertainty = withDraws(8000, 6);
    TopDownResult own;
    solveTopDown(h, settings, own);
    ASSERT_TRUE(own.propagated);
    ASSERT_EQ(own.propagated->weights.size(), group.propagated->weights.size());
    for (std::size_t k = 0; k < own.propagated->weights.size(); ++k) {
        const PropagatedWeight& a = own.propagated->weights[k];
        const PropagatedWeight& b = group.propagated->weights[k];
        EXPECT_NEAR(a.low, b.low, 0.06 * a.low) << b.vertex;
        EXPECT_NEAR(a.high, b.high, 0.06 * a.high) << b.vertex;
        EXPECT_NEAR(a.pFirst, b.pFirst, 0.03) << b.vertex;
    }
}

// The same seed gives the same figures whatever the thread count; another seed other ones.
TEST(GroupDraws, DependOnTheSeedAlone) {
    const std::string folder = teamFolder();
    auto figures = [&folder](std::uint64_t seed, int threads) {
        setThreads(threads);
        const GroupResult group = solvedGroup(folder, withDraws(3000, seed));  // enough to share out
        std::vector<double> out;
        for (const PropagatedWeight& w : group.propagated->weights) out.insert(out.end(), {w.low, w.high, w.pFirst});
        return out;
    };
    const std::vector<double> one = figures(3, 1);
    EXPECT_EQ(one, figures(3, 3));
    EXPECT_NE(one, figures(4, 1));
    setThreads(2);
}
