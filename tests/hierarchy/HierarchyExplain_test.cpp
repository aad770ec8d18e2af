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

// A file's statements up to the goal's children: a goal over `criteria` criteria c1.. over
// `alternatives` alternatives a1...
void writeHead(std::ostream& text, const std::string& name, int criteria, int alternatives) {
    text << "name: {" << name << "};\nbase: {2};\nlevels: {Goal, Criteria, Alternatives};\nstructure: {Goal:{G}, Criteria:{";
    for (int k = 1; k <= criteria; ++k) text << (k > 1 ? "," : "") << "c" << k;
    text << "}, Alternatives:{";
    for (int a = 1; a <= alternatives; ++a) text << (a > 1 ? "," : "") << "a" << a;
    text << "}};\nchildren: {1.1:{";
    for (int k = 1; k <= criteria; ++k) text << (k > 1 ? "," : "") << "2." << k;
    text << "}";
}

// A goal over `criteria` criteria over `alternatives` alternatives: every criterion judges a
// path through the alternatives and `extra` random pairs, some twice; criterion 2.1 has the
// flow norm 3 and the goal's judgements go round a cycle.
std::string randomHierarchy(int criteria, int alternatives, int extra, const std::string& aggregation, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(1, alternatives);
    std::uniform_real_distribution<double> value(-3, 3);
    std::ostringstream text;
    text.precision(17);
    writeHead(text, "random", criteria, alternatives);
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

namespace {

// A goal over `criteria` criteria of slightly different weights, up and down along a
// chain; criterion k judges the pair (a_k, a_k+1) of a chain through criteria + 1
// alternatives (shared: one component), or its own pair (a_2k-1, a_2k) (apart: a
// component per criterion).
std::string chainHierarchy(int criteria, bool shared) {
    const int alternatives = shared ? criteria + 1 : 2 * criteria;
    std::ostringstream text;
    writeHead(text, "chain", criteria, alternatives);
    for (int k = 1; k <= criteria; ++k) {
        const int first = shared ? k : 2 * k - 1;
        text << ", 2." << k << ":{3." << first << ",3." << first + 1 << "}";
    }
    text << "};\nweight: {1.1:1};\npreferences: {1.1:{";
    for (int k = 1; k < criteria; ++k) text << (k > 1 ? "," : "") << "(2." << k << ",2." << k + 1 << "):" << ((k * 7) % 11 - 5) * 0.01;
    text << "}";
    for (int k = 1; k <= criteria; ++k) {
        const int first = shared ? k : 2 * k - 1;
        text << ", 2." << k << ":{(3." << first << ",3." << first + 1 << "):" << 1 + k % 3 << "}";
    }
    text << "};\naggregation: {sum};\nhtype: {top-down};\n";
    return text.str();
}

Hierarchy loadedChain(int criteria, bool shared) {
    TempFile file(chainHierarchy(criteria, shared));
    Hierarchy h(file.path());
    h.load();
    return h;
}

// The last level's split of its top-down solution with --explain.
std::optional<PotentialSplit> splitOf(Hierarchy& h) {
    TopDownResult result = explained(h);
    return result.explain ? result.explain->split : std::nullopt;
}

}  // namespace

// Each component is split only by the parents whose judgements reach it: criteria judging
// pairs of their own give one part per node, the potential itself.
TEST(HierarchyExplain, AComponentIsSplitByTheParentsThatReachItOnly) {
    Hierarchy h = loadedChain(30, false);
    const std::optional<PotentialSplit> split = splitOf(h);
    ASSERT_TRUE(split);
    ASSERT_EQ(split->parents.size(), 30u);
    ASSERT_EQ(split->components.size(), 30u);
    std::size_t parts = 0;
    for (const SplitComponent& c : split->components) {
        ASSERT_EQ(c.parents.size(), 1u);
        EXPECT_EQ(c.others, 0u);
        // criterion 2.k judges 3.(2k - 1) and 3.(2k) alone
        const int k = std::stoi(split->parents[c.parents[0]].substr(2));
        const std::set<std::string> judged{"3." + std::to_string(2 * k - 1), "3." + std::to_string(2 * k)};
        ASSERT_EQ(c.nodes.size(), 2u);
        EXPECT_EQ((std::set<std::string>{c.nodes[0].vertex, c.nodes[1].vertex}), judged);
        for (std::size_t i = 0; i < c.nodes.size(); ++i) EXPECT_EQ(c.parts[i], c.nodes[i].potential);
        parts += c.parts.size();
    }
    EXPECT_EQ(parts, 60u);
}

// One component reached by more parents than the bound keeps kSplitParts / vertices of them,
// those of the largest scale, and sums the rest into one column, against a dense
// pseudo-inverse of the chain's Laplace matrix.
TEST(HierarchyExplain, ASharedComponentKeepsTheLargestParentsAndSumsTheRest) {
    const int criteria = 500;
    const int n = criteria + 1;
    Hierarchy h = loadedChain(criteria, true);
    const std::optional<PotentialSplit> split = splitOf(h);
    ASSERT_TRUE(split);
    ASSERT_EQ(split->components.size(), 1u);
    const SplitComponent& c = split->components[0];
    const std::size_t kept = PotentialSplit::kSplitParts / static_cast<std::size_t>(n);
    ASSERT_EQ(c.parents.size(), kept);
    ASSERT_EQ(c.others, criteria - kept);
    ASSERT_EQ(c.parts.size(), static_cast<std::size_t>(n) * (kept + 1));
    std::set<std::size_t> keptSet(c.parents.begin(), c.parents.end());
    auto scale = [&](std::size_t p) { return h.judgementScale(h.positionIndex(split->parents[p])); };
    double smallestKept = INFINITY;
    double largestOther = 0;
    for (std::size_t p = 0; p < split->parents.size(); ++p) {
        if (keptSet.count(p)) {
            smallestKept = std::min(smallestKept, scale(p));
        } else {
            largestOther = std::max(largestOther, scale(p));
        }
    }
    EXPECT_GE(smallestKept, largestOther);
    // The path a1 - a2 - ... - an: each criterion's inflows solved alone, the others summed.
    Eigen::MatrixXd laplace = Eigen::MatrixXd::Zero(n, n);
    for (int a = 0; a + 1 < n; ++a) {
        laplace(a, a + 1) -= 1;
        laplace(a + 1, a) -= 1;
        laplace(a, a) += 1;
        laplace(a + 1, a + 1) += 1;
    }
    const Eigen::MatrixXd inverse = laplace.completeOrthogonalDecomposition().pseudoInverse();
    Eigen::MatrixXd expected = Eigen::MatrixXd::Zero(n, static_cast<Eigen::Index>(kept + 1));
    for (std::size_t p = 0; p < split->parents.size(); ++p) {
        const int parent = h.positionIndex(split->parents[p]);
        const Arcs& arcs = h.preferences().at(parent).arcs();
        const std::vector<double> values = h.scaledJudgements(parent);
        Eigen::VectorXd b = Eigen::VectorXd::Zero(n);
        b(arcs.heads[0]) += values[0];
        b(arcs.tails[0]) -= values[0];
        const auto column = std::lower_bound(c.parents.begin(), c.parents.end(), p) - c.parents.begin();
        expected.col(keptSet.count(p) ? column : static_cast<Eigen::Index>(kept)) += inverse * b;
    }
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
        const int v = std::stoi(c.nodes[i].vertex.substr(2)) - 1;
        for (std::size_t k = 0; k <= kept; ++k) {
            ASSERT_NEAR(c.parts[i * (kept + 1) + k], expected(v, static_cast<Eigen::Index>(k)), 1e-9) << c.nodes[i].vertex << " " << k;
        }
    }
    EXPECT_LT(split->deviation, 1e-9);
}
