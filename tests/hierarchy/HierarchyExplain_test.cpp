// --explain against independent computations: the last level's split by parent against a
// dense pseudo-inverse of the level's Laplace matrix applied to each parent's inflows (and
// the parts' sum against the level's own potentials), and each judgement set against the
// pseudo-inverse of its own Laplace matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include <Eigen/Dense>

#include "hierarchy/Hierarchy.h"
#include "input/reader_test_util.h"

namespace {

// A goal over `criteria` criteria over `alternatives` alternatives: every criterion judges a
// path through the alternatives and `extra` random pairs, some twice; criterion 2.1 has the
// flow norm 3 and the goal's judgements go round a cycle.
std::string randomHierarchy(int criteria, int alternatives, int extra, const std::string& aggregation, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(1, alternatives);
    std::uniform_real_distribution<double> value(-3, 3);
    std::ostringstream text;
    text.precision(17);
    text << "name: {random};\nbase: {2};\nlevels: {Goal, Criteria, Alternatives};\nstructure: {Goal:{G}, Criteria:{";
    for (int k = 1; k <= criteria; ++k) text << (k > 1 ? "," : "") << "c" << k;
    text << "}, Alternatives:{";
    for (int a = 1; a <= alternatives; ++a) text << (a > 1 ? "," : "") << "a" << a;
    text << "}};\nchildren: {1.1:{";
    for (int k = 1; k <= criteria; ++k) text << (k > 1 ? "," : "") << "2." << k;
    text << "}";
    for (int k = 1; k <= criteria; ++k) {
        text << ", 2." << k << ":{";
        for (int a = 1; a <= alternatives; ++a) text << (a > 1 ? "," : "") << "3." << a;
        text << "}";
    }
    text << "};\nweight: {1.1:1};\nflownorm: {2.1:3};\npreferences: {1.1:{";
    for (int k = 1; k <= criteria; ++k) text << (k > 1 ? "," : "") << "(2." << k << ",2." << k % criteria + 1 << "):" << value(rng);
    text << "}";
    for (int k = 1; k <= criteria; ++k) {
        text << ", 2." << k << ":{";
        for (int a = 1; a < alternatives; ++a) text << (a > 1 ? "," : "") << "(3." << a << ",3." << a + 1 << "):" << value(rng);
        for (int e = 0; e < extra; ++e) {
            const int a = pick(rng);
            const int b = pick(rng);
            if (a != b) text << ",(3." << a << ",3." << b << "):" << value(rng);
        }
        text << "}";
    }
    text << "};\naggregation: {" << aggregation << "};\nhtype: {top-down};\n";
    return text.str();
}

// The mean-zero least-squares potentials of a connected graph's arcs (tail, head), each
// counted `weight` times in the Laplace matrix, for the inflows b: the pseudo-inverse.
Eigen::VectorXd pseudoInverseSolve(const Eigen::MatrixXd& laplace, const Eigen::VectorXd& b) {
    return laplace.completeOrthogonalDecomposition().pseudoInverse() * b;
}

struct Case {
    int criteria;
    int alternatives;
    int extra;
    const char* aggregation;
};

const Case kCases[] = {
    {3, 7, 12, "sum"},       {4, 9, 20, "average"}, {3, 8, 10, "undef"},
    {5, 180, 300, "sum"},    {3, 170, 250, "average"},  // above the dense limit: the sparse solves
    {40, 160, 1500, "sum"},  // above it, but many parents on a densely judged level: the dense factor
};

// The random hierarchy of case `k`, loaded.
Hierarchy loaded(const Case& k, unsigned seed) {
    TempFile file(randomHierarchy(k.criteria, k.alternatives, k.extra, k.aggregation, seed));
    Hierarchy h(file.path());
    h.load();
    return h;
}

// Its top-down solution with --explain.
TopDownResult explained(Hierarchy& h) {
    SolveSettings settings;
    settings.explain = true;
    TopDownResult result;
    solveTopDown(h, settings, result);
    return result;
}

// Calls check(k, h, result) for every case, its hierarchy seeded from `seed` on.
template <typename Check>
void forEachCase(unsigned seed, const Check& check) {
    for (const Case& k : kCases) {
        SCOPED_TRACE(std::to_string(k.alternatives) + " alternatives, " + k.aggregation);
        Hierarchy h = loaded(k, seed++);
        check(k, h, explained(h));
    }
}

double weightOf(const FlowResult& flow, const std::string& name) {
    for (const ComponentResult& c : flow.components) {
        auto found = c.weights.find(name);
        if (found != c.weights.end()) return found->second;
    }
    return NAN;
}

}  // namespace

TEST(HierarchyExplain, PartsAreEachParentsInflowsSolvedAloneAndSumToThePotentials) {
    forEachCase(1, [](const Case& k, const Hierarchy& h, const TopDownResult& result) {
        ASSERT_TRUE(result.explain && result.explain->split);
        const PotentialSplit& split = *result.explain->split;
        ASSERT_EQ(split.parents.size(), static_cast<std::size_t>(k.criteria));
        ASSERT_EQ(split.components.size(), 1u);
        const int n = k.alternatives;
        // The level's graph: one edge per judged pair after sum or average, one per arc for undef.
        const bool merged = std::string(k.aggregation) != "undef";
        std::map<std::pair<int, int>, int> arcsOfPair;
        for (int c = 1; c <= k.criteria; ++c) {
            const Arcs& arcs = h.preferences().at(h.positionIndex("2." + std::to_string(c))).arcs();
            for (std::size_t i = 0; i < arcs.size(); ++i) ++arcsOfPair[std::minmax(arcs.tails[i], arcs.heads[i])];
        }
        Eigen::MatrixXd laplace = Eigen::MatrixXd::Zero(n, n);
        for (const auto& [pair, count] : arcsOfPair) {
            const double edges = merged ? 1 : count;
            laplace(pair.first, pair.second) -= edges;
            laplace(pair.second, pair.first) -= edges;
            laplace(pair.first, pair.first) += edges;
            laplace(pair.second, pair.second) += edges;
        }
        const FlowResult& criteria = *result.levels.at(0).flow;
        Eigen::VectorXd sum = Eigen::VectorXd::Zero(n);
        for (int c = 1; c <= k.criteria; ++c) {
            const std::string parent = "2." + std::to_string(c);
            const Arcs& arcs = h.preferences().at(h.positionIndex(parent)).arcs();
            double largest = 0;
            for (double v : arcs.values) largest = std::max(largest, std::abs(v));
            const double scale = weightOf(criteria, parent) * (c == 1 ? 3 / largest : 1);
            Eigen::VectorXd b = Eigen::VectorXd::Zero(n);
            for (std::size_t i = 0; i < arcs.size(); ++i) {
                const int count = std::string(k.aggregation) == "average" ? arcsOfPair[std::minmax(arcs.tails[i], arcs.heads[i])] : 1;
                b(arcs.heads[i]) += scale * arcs.values[i] / count;
                b(arcs.tails[i]) -= scale * arcs.values[i] / count;
            }
            const Eigen::VectorXd x = pseudoInverseSolve(laplace, b);
            sum += x;
            const SplitComponent& component = split.components[0];
            for (std::size_t i = 0; i < component.nodes.size(); ++i) {
                const int v = std::stoi(component.nodes[i].vertex.substr(2)) - 1;
                EXPECT_NEAR(component.parts[i * split.parents.size() + static_cast<std::size_t>(c - 1)], x(v), 1e-9)
                    << parent << " on " << component.nodes[i].vertex;
            }
        }
        // The parts' sum against the level's own potentials, as the level solve printed them.
        const ComponentResult& level = result.levels.at(1).flow->components.at(0);
        for (const auto& [vertex, potential] : level.potentials) {
            EXPECT_NEAR(sum(std::stoi(vertex.substr(2)) - 1), potential, 1e-9) << vertex;
        }
        EXPECT_LT(split.deviation, 1e-9);
    });
}

TEST(HierarchyExplain, AJudgementSetIsItsParentsJudgementsSolvedAloneWithoutItsWeight) {
    forEachCase(11, [](const Case& k, const Hierarchy& h, const TopDownResult& result) {
        ASSERT_TRUE(result.explain);
        ASSERT_EQ(result.explain->sets.size(), static_cast<std::size_t>(k.criteria) + 1);
        // The goal's set (its level's own flow, as the goal alone makes it) and criterion 2.1's
        // (its flow norm applies, its weight does not).
        for (const auto& [at, position, levelSize, norm] :
             {std::tuple<std::size_t, std::string, int, double>{0, "1.1", k.criteria, 0},
              std::tuple<std::size_t, std::string, int, double>{1, "2.1", k.alternatives, 3}}) {
            SCOPED_TRACE(position);
            const JudgementSet& set = result.explain->sets.at(at);
            ASSERT_EQ(set.parent, position);
            EXPECT_EQ(set.level, position == "1.1" ? 2 : 3);
            const std::string childLevel = position == "1.1" ? "2." : "3.";
            const Arcs& arcs = h.preferences().at(h.positionIndex(position)).arcs();
            double largest = 0;
            for (double v : arcs.values) largest = std::max(largest, std::abs(v));
            const int n = levelSize;
            std::map<std::pair<int, int>, std::vector<double>> pairs;  // values from the smaller index to the larger
            for (std::size_t i = 0; i < arcs.size(); ++i) {
                const double v = norm > 0 ? norm * arcs.values[i] / largest : arcs.values[i];
                pairs[std::minmax(arcs.tails[i], arcs.heads[i])].push_back(arcs.heads[i] > arcs.tails[i] ? v : -v);
            }
            const std::string aggregation = k.aggregation;
            Eigen::MatrixXd laplace = Eigen::MatrixXd::Zero(n, n);
            Eigen::VectorXd b = Eigen::VectorXd::Zero(n);
            std::vector<std::tuple<int, int, double>> edges;  // (low, high, value towards high)
            for (const auto& [pair, values] : pairs) {
                double total = 0;
                for (double v : values) total += v;
                if (aggregation == "undef") {
                    for (double v : values) edges.emplace_back(pair.first, pair.second, v);
                } else {
                    edges.emplace_back(pair.first, pair.second, aggregation == "sum" ? total : total / values.size());
                }
            }
            for (const auto& [lo, hi, v] : edges) {
                laplace(lo, hi) -= 1;
                laplace(hi, lo) -= 1;
                laplace(lo, lo) += 1;
                laplace(hi, hi) += 1;
                b(hi) += v;
                b(lo) -= v;
            }
            const Eigen::VectorXd x = pseudoInverseSolve(laplace, b);
            const Eigen::VectorXd w = x.unaryExpr([](double p) { return std::pow(2.0, p); }) / x.unaryExpr([](double p) { return std::pow(2.0, p); }).sum();
            ASSERT_EQ(set.own.components.size(), 1u);
            const ComponentResult& own = set.own.components[0];
            for (int v = 0; v < n; ++v) {
                EXPECT_NEAR(own.weights.at(childLevel + std::to_string(v + 1)), w(v), 1e-9) << v;
            }
            Eigen::VectorXd f(static_cast<Eigen::Index>(edges.size()));
            Eigen::VectorXd ax(static_cast<Eigen::Index>(edges.size()));
            for (std::size_t e = 0; e < edges.size(); ++e) {
                const auto& [lo, hi, v] = edges[e];
                f(static_cast<Eigen::Index>(e)) = v;
                ax(static_cast<Eigen::Index>(e)) = x(hi) - x(lo);
            }
            const double degrees = std::acos(std::min(1.0, f.dot(ax) / (f.norm() * ax.norm()))) * 180 / M_PI;
            EXPECT_NEAR(own.inc, degrees, 0.0051);
            EXPECT_EQ(own.size, static_cast<std::size_t>(n));
            EXPECT_EQ(own.ref10, n >= 4 && n <= 15 ? Flow::incReference10(n) : 0);
        }
    });
}
