// Global weights (D44) against an independent computation: a hierarchy whose alternatives are
// children of first-level criteria and of sub-criteria, solved by korvan, and the same
// judgements scaled by global weights computed here and solved by a dense least-squares solve.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "hierarchy/Hierarchy.h"

namespace {

// One parent's judgements on its children's level: arc (head, tail, value) by vertex.
struct Judged {
    std::string parent;
    std::vector<int> children;       // vertices on the children's level
    std::vector<int> heads;
    std::vector<int> tails;
    std::vector<double> values;
};

// Random judgements of a parent on its children: a chain through them (so that they are
// connected), then a few more pairs, every head the lower vertex.
Judged judge(const std::string& parent, std::vector<int> children, std::mt19937_64& random) {
    std::normal_distribution<double> normal(0, 1.5);
    Judged j{parent, children, {}, {}, {}};
    auto add = [&](int a, int b) {
        j.heads.push_back(std::min(a, b));
        j.tails.push_back(std::max(a, b));
        j.values.push_back(normal(random));
    };
    for (std::size_t k = 1; k < children.size(); ++k) add(children[k - 1], children[k]);
    std::uniform_int_distribution<std::size_t> pick(0, children.size() - 1);
    for (int extra = 0; extra < 3; ++extra) {
        const int a = children[pick(random)];
        const int b = children[pick(random)];
        if (a != b) add(a, b);
    }
    return j;
}

// The least-squares potentials of n vertices under rows (head, tail, value) merged as
// `aggregation` merges them ("sum": one row per ordered pair, their values added), by a dense
// pseudo-inverse: mean 0 in every component. Also each vertex's component (-1: on no row).
Eigen::VectorXd denseSolve(int n, const std::vector<Judged>& judged, const std::vector<double>& scales,
                           const std::string& aggregation, std::vector<int>& component) {
    std::vector<std::tuple<int, int, double>> rows;
    std::map<std::pair<int, int>, std::size_t> merged;
    for (std::size_t p = 0; p < judged.size(); ++p) {
        for (std::size_t e = 0; e < judged[p].values.size(); ++e) {
            const std::pair<int, int> pair{judged[p].heads[e], judged[p].tails[e]};
            const double value = scales[p] * judged[p].values[e];
            auto found = merged.find(pair);
            if (aggregation == "sum" && found != merged.end()) {
                std::get<2>(rows[found->second]) += value;
                continue;
            }
            merged.emplace(pair, rows.size());
            rows.emplace_back(pair.first, pair.second, value);
        }
    }
    Eigen::MatrixXd B = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(rows.size()), n);
    Eigen::VectorXd f(static_cast<Eigen::Index>(rows.size()));
    std::vector<int> up(static_cast<std::size_t>(n));
    std::iota(up.begin(), up.end(), 0);
    auto root = [&](int v) {
        while (up[static_cast<std::size_t>(v)] != v) v = up[static_cast<std::size_t>(v)];
        return v;
    };
    component.assign(static_cast<std::size_t>(n), -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto [head, tail, value] = rows[r];
        B(static_cast<Eigen::Index>(r), head) = 1;
        B(static_cast<Eigen::Index>(r), tail) = -1;
        f(static_cast<Eigen::Index>(r)) = value;
        up[static_cast<std::size_t>(root(head))] = root(tail);
        component[static_cast<std::size_t>(head)] = component[static_cast<std::size_t>(tail)] = 0;
    }
    for (int v = 0; v < n; ++v) {
        if (component[static_cast<std::size_t>(v)] == 0) component[static_cast<std::size_t>(v)] = root(v);
    }
    return B.completeOrthogonalDecomposition().solve(f);
}

// Weights 2^x normalised within each component.
std::vector<double> componentWeights(const Eigen::VectorXd& x, const std::vector<int>& component) {
    std::vector<double> w(static_cast<std::size_t>(x.size()), 0.0);
    std::map<int, double> sums;
    for (Eigen::Index v = 0; v < x.size(); ++v) {
        if (component[static_cast<std::size_t>(v)] >= 0) sums[component[static_cast<std::size_t>(v)]] += std::pow(2.0, x(v));
    }
    for (Eigen::Index v = 0; v < x.size(); ++v) {
        const int c = component[static_cast<std::size_t>(v)];
        if (c >= 0) w[static_cast<std::size_t>(v)] = std::pow(2.0, x(v)) / sums[c];
    }
    return w;
}

// The sum of the scales of the parents whose rows reach component c.
double parentsOf(int c, const std::vector<Judged>& judged, const std::vector<double>& scales,
                 const std::vector<int>& component) {
    double sum = 0;
    for (std::size_t p = 0; p < judged.size(); ++p) {
        for (int head : judged[p].heads) {
            if (component[static_cast<std::size_t>(head)] == c) {
                sum += scales[p];
                break;
            }
        }
    }
    return sum;
}

std::string position(int level, int vertex) { return std::to_string(level) + "." + std::to_string(vertex + 1); }

}  // namespace

// Four criteria (1.1 .. 1.4); 1.2 has sub-criteria 2.1, 2.2 and 1.3 has 2.3 .. 2.5 (two
// components on level 2); the five alternatives are children of 1.1, 1.4 and every
// sub-criterion, so level 3's parents lie on levels 1 and 2.
TEST(GlobalWeights, UnbalancedHierarchyMatchesADenseSolveOfGloballyScaledJudgements) {
    for (const std::string aggregation : {"undef", "sum"}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            std::mt19937_64 random(seed);
            std::uniform_real_distribution<double> uniform(0.05, 1.0);
            const std::vector<double> initial{uniform(random), uniform(random), uniform(random), uniform(random)};
            const std::vector<int> all{0, 1, 2, 3, 4};
            const std::vector<Judged> upper{judge("1.2", {0, 1}, random), judge("1.3", {2, 3, 4}, random)};
            const std::vector<Judged> lower{judge("1.1", all, random), judge("1.4", all, random),
                                            judge("2.1", all, random), judge("2.2", all, random),
                                            judge("2.3", all, random), judge("2.4", all, random),
                                            judge("2.5", all, random)};

            HierarchyParts parts;
            parts.name = "Unbalanced";
            parts.base = 2;
            parts.levels = {"Criteria", "Sub", "Alternatives"};
            parts.structure = NameGroups{{"Criteria", {"C1", "C2", "C3", "C4"}},
                                         {"Sub", {"S1", "S2", "S3", "S4", "S5"}},
                                         {"Alternatives", {"A1", "A2", "A3", "A4", "A5"}}};
            const std::vector<std::string> alternatives{"3.1", "3.2", "3.3", "3.4", "3.5"};
            parts.children = NameGroups{{"1.1", alternatives}, {"1.2", {"2.1", "2.2"}}, {"1.3", {"2.3", "2.4", "2.5"}},
                                        {"1.4", alternatives}, {"2.1", alternatives}, {"2.2", alternatives},
                                        {"2.3", alternatives}, {"2.4", alternatives}, {"2.5", alternatives}};
            for (int k = 0; k < 4; ++k) parts.initialWeights[position(1, k)] = initial[static_cast<std::size_t>(k)];
            parts.htype = "top-down";
            parts.aggregation = aggregation;
            for (const std::vector<Judged>* level : {&upper, &lower}) {
                for (const Judged& j : *level) parts.preferences.push_back({j.parent, j.heads, j.tails, j.values});
            }
            Hierarchy h = Hierarchy::built("unbalanced.txt", std::move(parts));
            ASSERT_TRUE(h.parentsSpanLevels(3));
            ASSERT_FALSE(h.parentsSpanLevels(2));
            TopDownResult result;
            solveTopDown(h, SolveSettings{}, result);
            ASSERT_EQ(result.levels.size(), 2u);

            // Expected: level 1's global weights are the normalised initial weights.
            const double total = std::accumulate(initial.begin(), initial.end(), 0.0);
            std::vector<double> g1;
            for (double w : initial) g1.push_back(w / total);
            std::vector<int> component2;
            const Eigen::VectorXd x2 = denseSolve(5, upper, {g1[1], g1[2]}, aggregation, component2);
            const std::vector<double> w2 = componentWeights(x2, component2);
            std::vector<double> g2;
            for (int v = 0; v < 5; ++v) {
                g2.push_back(w2[static_cast<std::size_t>(v)] *
                             parentsOf(component2[static_cast<std::size_t>(v)], upper, {g1[1], g1[2]}, component2));
            }
            const std::vector<double> scales{g1[0], g1[3], g2[0], g2[1], g2[2], g2[3], g2[4]};
            std::vector<int> component3;
            const Eigen::VectorXd x3 = denseSolve(5, lower, scales, aggregation, component3);

            const FlowResult& level2 = *result.levels[0].flow;
            ASSERT_EQ(level2.components.size(), 2u);
            for (const ComponentResult& c : level2.components) {
                const int v = std::stoi(c.weights.begin()->first.substr(2)) - 1;
                EXPECT_NEAR(c.globalScale, v < 2 ? g1[1] : g1[2], 1e-12);
            }
            const FlowResult& level3 = *result.levels[1].flow;
            ASSERT_EQ(level3.components.size(), 1u);
            const ComponentResult& c = level3.components.front();
            EXPECT_NEAR(c.globalScale, std::accumulate(scales.begin(), scales.end(), 0.0), 1e-12);
            EXPECT_NEAR(c.globalScale, 1.0, 1e-12);  // the leaves' global weights cover the whole
            for (int v = 0; v < 5; ++v) {
                const auto potential = c.potentials.find(position(3, v));
                ASSERT_NE(potential, c.potentials.end());
                EXPECT_NEAR(potential->second, x3(v), 1e-9) << aggregation << " seed " << seed << " vertex " << v;
            }
        }
    }
}

// In a layered hierarchy every parent's judgements keep their level weight: a level's scales
// are the weights its parents have on their own level, whatever their global weights.
TEST(GlobalWeights, LayeredLevelsKeepTheirParentsLevelWeights) {
    HierarchyParts parts;
    parts.name = "Layered";
    parts.base = 2;
    parts.levels = {"Goal", "Criteria", "Items"};
    parts.structure = NameGroups{{"Goal", {"G", "H"}}, {"Criteria", {"P", "Q"}}, {"Items", {"A", "B"}}};
    // H has no judgements: the criteria's global weights sum to G's 0.75 only.
    parts.children = NameGroups{{"1.1", {"2.1", "2.2"}}, {"2.1", {"3.1", "3.2"}}, {"2.2", {"3.1", "3.2"}}};
    parts.initialWeights = {{"1.1", 3}, {"1.2", 1}};
    parts.htype = "top-down";
    parts.preferences = {{"1.1", {0}, {1}, {1.0}}, {"2.1", {0}, {1}, {2.0}}, {"2.2", {1}, {0}, {1.0}}};
    Hierarchy h = Hierarchy::built("layered.txt", std::move(parts));
    EXPECT_FALSE(h.skipsLevels());
    TopDownResult result;
    solveTopDown(h, SolveSettings{}, result);
    // Level 2: the arc 0.75 x 1, potentials +-0.375; level 3 scaled by the level weights.
    const double wP = 1 / (1 + std::pow(2.0, -0.75));
    const double wQ = 1 - wP;
    const double difference = wP * 2.0 - wQ * 1.0;  // A over B, least squares of the two judgements: half
    const ComponentResult& items = result.levels[1].flow->components.front();
    EXPECT_NEAR(items.potentials.find("3.1")->second, difference / 4, 1e-12);  // two rows on one pair
    EXPECT_NEAR(result.levels[0].flow->components.front().globalScale, 0.75, 1e-12);
    EXPECT_NEAR(items.globalScale, 0.75, 1e-12);
    EXPECT_NEAR(h.globalWeight(h.nodeIndex("2.1")), wP * 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(h.judgementScale(h.nodeIndex("2.1")), wP);
}
