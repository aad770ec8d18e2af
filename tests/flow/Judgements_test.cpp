#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <numeric>
#include <set>

#include "flow/Judgements.h"
#include "flow_testing.h"

namespace {

// The reference for every numerical check: the minimum-norm least-squares solution of the
// arc equations x[h] - x[t] = f, from a complete orthogonal decomposition of the incidence
// matrix (so mean 0, and independent of any Laplace solver).
Eigen::VectorXd leastSquares(const ComponentArcs& c) {
    return Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd>(incidence(c)).solve(arcValues(c));
}

ComponentArcs without(const ComponentArcs& c, int arc) {
    ComponentArcs rest = c;
    rest.tails.erase(rest.tails.begin() + arc);
    rest.heads.erase(rest.heads.begin() + arc);
    rest.values.erase(rest.values.begin() + arc);
    return rest;
}

// The angle between AX and F from F's parts along and across AX (accurate near 0, where
// an arc cosine is not).
double referenceIndex(const ComponentArcs& c, const Eigen::VectorXd& x) {
    const Eigen::VectorXd ax = incidence(c) * x;
    const Eigen::VectorXd f = arcValues(c);
    const Eigen::VectorXd along = ax.normalized();
    return std::atan2((f - f.dot(along) * along).norm(), f.dot(along)) * 180 / 3.141592653589793;
}

// A random tree on n vertices plus `extra` random arcs; with extra arcs, one tree arc is
// also repeated in its own and in the opposite direction.
ComponentArcs randomComponent(int n, int extra, std::mt19937& rng) {
    std::uniform_real_distribution<double> value(-3, 3);
    ComponentArcs c{n, {}, {}, {}};
    const auto add = [&c](int t, int h, double f) {
        c.tails.push_back(t);
        c.heads.push_back(h);
        c.values.push_back(f);
    };
    for (int v = 1; v < n; ++v) {
        const int u = std::uniform_int_distribution<int>(0, v - 1)(rng);
        if (rng() % 2) add(u, v, value(rng)); else add(v, u, value(rng));
    }
    std::uniform_int_distribution<int> vertex(0, n - 1);
    for (int i = 0; i < extra;) {
        const int a = vertex(rng), b = vertex(rng);
        if (a == b) continue;
        add(a, b, value(rng));
        ++i;
    }
    if (extra > 0 && n > 1) {
        add(c.tails[0], c.heads[0], value(rng));
        add(c.heads[0], c.tails[0], value(rng));
    }
    return c;
}

Diagnosis diagnosed(const ComponentArcs& c, const Eigen::VectorXd& x, int k) {
    auto result = diagnose(c, x, denseLaplaceSolver(c), k);
    if (auto* error = std::get_if<JudgementError>(&result)) ADD_FAILURE() << error->message;
    return std::get<Diagnosis>(result);
}

// The arcs join consecutive vertices, and the gain is the sum by which each vertex is
// preferred to the next.
double expectWellFormed(const ComponentArcs& c, const Cycle& cycle) {
    const std::size_t len = cycle.vertices.size();
    EXPECT_EQ(cycle.arcs.size(), len);
    EXPECT_GE(cycle.gain, 0);
    double over = 0;
    for (std::size_t i = 0; i < len; ++i) {
        const int v = cycle.vertices[i], w = cycle.vertices[(i + 1) % len], e = cycle.arcs[i];
        const bool toward = c.tails[e] == w && c.heads[e] == v;
        EXPECT_TRUE(toward || (c.tails[e] == v && c.heads[e] == w)) << "arc " << e;
        over += toward ? c.values[e] : -c.values[e];
    }
    EXPECT_NEAR(over, cycle.gain, 1e-9);
    EXPECT_EQ(std::set<int>(cycle.vertices.begin(), cycle.vertices.end()).size(), len);
    return over;
}

}  // namespace

// The k worst judgements of c against a full re-solve of c without each of them.
void expectLeaveOneOutMatchesAFullResolve(const ComponentArcs& c, int k) {
    const int n = c.n;
    const int m = static_cast<int>(c.values.size());
    const Eigen::VectorXd x = leastSquares(c);
    const Diagnosis d = diagnosed(c, x, k);
    SCOPED_TRACE(std::to_string(n) + " vertices, " + std::to_string(m) + " arcs");
    EXPECT_NEAR(d.index, referenceIndex(c, x), 1e-9);

    const Eigen::VectorXd r = arcValues(c) - incidence(c) * x;
    std::vector<double> sorted(m);
    for (int e = 0; e < m; ++e) sorted[e] = std::fabs(r[e]);
    std::sort(sorted.rbegin(), sorted.rend());
    ASSERT_EQ(d.worst.size(), std::min<std::size_t>(k, m));
    for (std::size_t i = 0; i < d.worst.size(); ++i) {
        const Judgement& j = d.worst[i];
        EXPECT_NEAR(std::fabs(j.residual), sorted[i], 1e-12);
        EXPECT_NEAR(j.residual, r[j.arc], 1e-12);
        const ComponentArcs rest = without(c, j.arc);
        const Eigen::MatrixXd a = incidence(rest);
        const bool bridge = Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd>(a).rank() < n - 1;
        ASSERT_EQ(j.bridge, bridge) << "arc " << j.arc;
        if (bridge) {
            EXPECT_FALSE(j.implied || j.revisedIndex);
            EXPECT_NEAR(j.residual, 0, 1e-12);
            continue;
        }
        const Eigen::VectorXd xr = leastSquares(rest);
        const double implied = xr[c.heads[j.arc]] - xr[c.tails[j.arc]];
        ASSERT_TRUE(j.implied && j.revisedIndex);
        EXPECT_NEAR(*j.implied, implied, 1e-9);
        ComponentArcs revised = c;
        revised.values[j.arc] = implied;
        EXPECT_NEAR(*j.revisedIndex, referenceIndex(revised, leastSquares(revised)), 1e-9);
    }
}

TEST(Judgements, LeaveOneOutMatchesAFullResolve) {
    std::mt19937 rng(2024);
    for (int n : {2, 3, 7, 25, 60}) {
        for (int extra : {0, 1, n / 2, 2 * n, 6 * n}) expectLeaveOneOutMatchesAFullResolve(randomComponent(n, extra, rng), 6);
    }
}

// More worst judgements than are solved at once: the blocks of solves line up with the
// judgements, bridges among them.
TEST(Judgements, ManyWorstJudgementsMatchAFullResolve) {
    std::mt19937 rng(99);
    expectLeaveOneOutMatchesAFullResolve(randomComponent(50, 150, rng), 170);
    ComponentArcs pendant = randomComponent(40, 120, rng);
    for (int v = 40; v < 70; ++v) pendant.push(v - 1, v, 0.01 * v);  // a chain of bridges
    pendant.n = 70;
    expectLeaveOneOutMatchesAFullResolve(pendant, 190);
}

TEST(Judgements, LargestMagnitudesTieByIndex) {
    Eigen::VectorXd r(8);
    r << 1, -3, 3, 0, -1, 3, 2, -3;
    EXPECT_EQ(largestMagnitudes(r, 5), (std::vector<int>{1, 2, 5, 7, 6}));
    EXPECT_EQ(largestMagnitudes(r, 20), (std::vector<int>{1, 2, 5, 7, 6, 0, 4, 3}));
    EXPECT_TRUE(largestMagnitudes(r, 0).empty());
}

TEST(Judgements, BridgesAreFoundAndHaveNoImpliedValue) {
    // Two triangles 0-1-2 and 3-4-5 joined by arc 6 (2 -> 3); a doubled pendant 5 -> 6 (arcs
    // 7, 8) and a single pendant 6 -> 7 (arc 9).
    const ComponentArcs c{8,
                          {0, 1, 2, 3, 4, 5, 2, 5, 6, 6},
                          {1, 2, 0, 4, 5, 3, 3, 6, 5, 7},
                          {1, 1, 1, 2, -1, 0.5, 4, 1, 2, -3}};
    const std::vector<bool> expected{false, false, false, false, false, false, true, false, false, true};
    EXPECT_EQ(bridges(c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), expected);

    const Diagnosis d = diagnosed(c, leastSquares(c), 10);
    ASSERT_EQ(d.worst.size(), 10u);
    for (const Judgement& j : d.worst) {
        SCOPED_TRACE("arc " + std::to_string(j.arc));
        EXPECT_EQ(j.bridge, expected[j.arc]);
        EXPECT_EQ(j.implied.has_value(), !j.bridge);
        if (j.bridge) {
            EXPECT_EQ(j.resistance, 1);
        } else {
            EXPECT_LT(j.resistance, 1);
        }
    }
}

// Whether the arcs connect all n vertices (union-find).
bool connected(const ComponentArcs& c) {
    std::vector<int> root(static_cast<std::size_t>(c.n));
    std::iota(root.begin(), root.end(), 0);
    const auto find = [&root](int v) {
        while (root[v] != v) v = root[v] = root[root[v]];
        return v;
    };
    int parts = c.n;
    for (std::size_t e = 0; e < c.values.size(); ++e) {
        const int a = find(c.tails[e]), b = find(c.heads[e]);
        if (a != b) {
            root[a] = b;
            --parts;
        }
    }
    return parts == 1;
}

// Asked about one arc, the searches from its ends decide; asked about every arc of a sparse
// component at once, they run past the budget and the whole component is searched instead.
TEST(Judgements, BridgesAreTheArcsWithoutWhichTheComponentFallsApart) {
    std::mt19937 rng(11);
    for (int n : {2, 5, 40, 300}) {
        for (int extra : {0, 3, n}) {
            const ComponentArcs c = randomComponent(n, extra, rng);
            std::vector<int> all(c.values.size());
            std::iota(all.begin(), all.end(), 0);
            std::vector<bool> expected;
            for (int e : all) expected.push_back(!connected(without(c, e)));
            SCOPED_TRACE(std::to_string(n) + " vertices, " + std::to_string(all.size()) + " arcs");
            EXPECT_EQ(bridges(c, all), expected);
            for (int e : all) EXPECT_EQ(bridges(c, {e}), std::vector<bool>{expected[e]}) << "arc " << e;
        }
    }
}

TEST(Judgements, ThreeCycleOfEqualPreferences) {
    // 0 over 1 over 2 over 0, each by 1. The potentials are all 0.
    const ComponentArcs c{3, {1, 2, 0}, {0, 1, 2}, {1, 1, 1}};
    const Eigen::VectorXd x = Eigen::VectorXd::Zero(3);
    const Diagnosis d = diagnosed(c, x, 5);

    ASSERT_EQ(d.cycles.size(), 1u);
    expectWellFormed(c, d.cycles[0]);
    EXPECT_NEAR(d.cycles[0].gain, 3, 1e-12);
    std::vector<int> vertices = d.cycles[0].vertices;
    std::rotate(vertices.begin(), std::min_element(vertices.begin(), vertices.end()), vertices.end());
    EXPECT_EQ(vertices, (std::vector<int>{0, 1, 2}));

    EXPECT_TRUE(d.reversals.empty());  // every difference is a tie
    EXPECT_EQ(d.index, 90);  // the fitted differences are all 0: a pure cycle
    ASSERT_EQ(d.worst.size(), 3u);
    for (int e = 0; e < 3; ++e) {
        // Without arc e, the other two say its head is below its tail by 2; revised so,
        // the component is consistent.
        EXPECT_EQ(d.worst[e].arc, e);
        EXPECT_NEAR(d.worst[e].resistance, 2.0 / 3, 1e-12);
        EXPECT_NEAR(*d.worst[e].implied, -2, 1e-12);
        EXPECT_NEAR(*d.worst[e].revisedIndex, 0, 1e-9);
    }
}

TEST(Judgements, ConsistentComponentHasNoReversalNorGain) {
    std::mt19937 rng(7);
    for (int n : {2, 9, 40}) {
        for (int extra : {0, n, 4 * n}) {
            ComponentArcs c = randomComponent(n, extra, rng);
            Eigen::VectorXd x0 = Eigen::VectorXd::Random(n);
            for (std::size_t e = 0; e < c.values.size(); ++e) c.values[e] = x0[c.heads[e]] - x0[c.tails[e]];
            const Diagnosis d = diagnosed(c, leastSquares(c), 5);
            const std::size_t chords = c.values.size() - (n - 1);
            EXPECT_TRUE(d.reversals.empty());
            EXPECT_NEAR(d.index, 0, 1e-9);
            EXPECT_EQ(d.cycles.size(), std::min<std::size_t>(5, chords));
            for (const Cycle& cycle : d.cycles) EXPECT_NEAR(expectWellFormed(c, cycle), 0, 1e-12);
            for (const Judgement& j : d.worst) EXPECT_NEAR(j.residual, 0, 1e-12);
        }
    }
}

// In a graph whose cycles share no arc, every spanning tree has those cycles as its basic
// cycles: the strongest ones are known without a tree.
TEST(Judgements, StrongestCyclesOfACactus) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> value(-2, 2);
    ComponentArcs c{1, {}, {}, {}};
    std::vector<std::pair<std::set<int>, double>> known;  // arcs of each cycle, |gain|
    for (int i = 0; i < 40; ++i) {
        const int at = std::uniform_int_distribution<int>(0, c.n - 1)(rng);
        const int len = 1 + static_cast<int>(rng() % 5);  // 1: a pendant arc; 2: parallel arcs
        std::set<int> arcs;
        double gain = 0;
        for (int s = 0; s < len; ++s) {
            const int from = s == 0 ? at : c.n - 1;
            const int to = s == len - 1 && len > 1 ? at : c.n++;
            const bool forward = rng() % 2;
            arcs.insert(static_cast<int>(c.values.size()));
            c.tails.push_back(forward ? from : to);
            c.heads.push_back(forward ? to : from);
            c.values.push_back(value(rng));
            gain += forward ? c.values.back() : -c.values.back();
        }
        if (len > 1) known.push_back({arcs, std::fabs(gain)});
    }
    std::sort(known.begin(), known.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    const std::vector<Cycle> cycles = strongestCycles(c, 6);
    ASSERT_EQ(cycles.size(), 6u);
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        expectWellFormed(c, cycles[i]);
        EXPECT_EQ(std::set<int>(cycles[i].arcs.begin(), cycles[i].arcs.end()), known[i].first);
        EXPECT_NEAR(cycles[i].gain, known[i].second, 1e-12);
    }
}

TEST(Judgements, ReversalsOnParallelArcs) {
    // Arcs 0 -> 1 with these values: the fitted difference is their mean.
    struct Case {
        std::vector<double> values;
        std::vector<int> reversed;
    };
    const std::vector<Case> cases{
        {{1, -3}, {0}},        // fitted -1 reverses the 1
        {{-1, 3, 0}, {0}},     // fitted 2/3; a value of 0 is never reversed
        {{1, -1}, {}},         // fitted 0 is a tie
        {{2, 1}, {}},
    };
    for (const Case& k : cases) {
        const std::size_t m = k.values.size();
        const ComponentArcs c{2, std::vector<int>(m, 0), std::vector<int>(m, 1), k.values};
        std::vector<int> found;
        for (const Reversal& r : reversals(c, leastSquares(c))) {
            found.push_back(r.arc);
            EXPECT_EQ(r.value, c.values[r.arc]);
            EXPECT_LT(r.value * r.fitted, 0);
        }
        EXPECT_EQ(found, k.reversed) << "values " << ::testing::PrintToString(k.values);
    }
}

TEST(Judgements, AgreementAngle) {
    struct Case {
        Eigen::VectorXd member, group;
        double degrees;
    };
    const auto v = [](std::initializer_list<double> values) {
        return Eigen::VectorXd(Eigen::Map<const Eigen::VectorXd>(values.begin(), values.size()));
    };
    const std::vector<Case> cases{
        {v({0, 0}), v({0, 0}), 0},      {v({}), v({}), 0},
        {v({0, 0}), v({1, 0}), 90},     {v({1, 0}), v({0, 0}), 90},
        {v({1, 2}), v({2, 4}), 0},      {v({1, 2}), v({-1, -2}), 180},
        {v({1, 0}), v({0, 3}), 90},     {v({1, 0}), v({1, 1}), 45},
        {v({1e300, 0}), v({1e300, 1e300}), 45}, {v({1e-300, 0}), v({0, 1e-300}), 90},
    };
    for (const Case& k : cases) {
        const Checked<double> angle = agreementAngle(k.member, k.group);
        ASSERT_TRUE(std::holds_alternative<double>(angle));
        EXPECT_NEAR(std::get<double>(angle), k.degrees, 1e-12)
            << k.member.transpose() << " / " << k.group.transpose();
    }
    EXPECT_TRUE(std::holds_alternative<JudgementError>(agreementAngle(v({1}), v({1, 2}))));
}

TEST(Judgements, InputErrorsAreReturned) {
    const ComponentArcs good{3, {0, 1}, {1, 2}, {1, 2}};
    const Eigen::VectorXd x = Eigen::VectorXd::Zero(3);
    struct Case {
        ComponentArcs component;
        Eigen::VectorXd x;
        long position;
    };
    const std::vector<Case> cases{
        {{0, {}, {}, {}}, Eigen::VectorXd(), -1},
        {{3, {0, 1}, {1}, {1, 2}}, x, -1},
        {{3, {0, 1}, {1, 3}, {1, 2}}, x, 1},
        {{3, {0, 1, 2}, {1, 2, 2}, {1, 2, 1}}, x, 2},
        {{3, {0, 1}, {1, 2}, {1, std::nan("")}}, x, 1},
        {good, Eigen::VectorXd::Zero(2), -1},
        {good, Eigen::Vector3d(0, INFINITY, 0), 1},
        {{4, {0, 1}, {1, 2}, {1, 2}}, Eigen::VectorXd::Zero(4), 3},
    };
    for (const Case& k : cases) {
        const auto result = diagnose(k.component, k.x, denseLaplaceSolver(good));
        ASSERT_TRUE(std::holds_alternative<JudgementError>(result)) << k.position;
        const JudgementError& error = std::get<JudgementError>(result);
        EXPECT_EQ(error.position, k.position) << error.message;
    }
    const LaplaceSolve wrongSize = [](const Eigen::MatrixXd& c) {
        return LaplaceColumns{Eigen::MatrixXd::Zero(2, c.cols()), {}};
    };
    const ComponentArcs triangle{3, {0, 1, 2}, {1, 2, 0}, {1, 1, 2}};
    EXPECT_TRUE(std::holds_alternative<JudgementError>(diagnose(triangle, x, wrongSize)));
}

// The index is the program's own: rounded as the program rounds, it is the one a solved
// flow reports, with the component's arcs taken on its local vertex positions.
TEST(Judgements, IndexIsTheFlowsIndex) {
    std::mt19937 rng(3);
    for (int n : {4, 12, 30}) {
        const ComponentArcs random = randomComponent(n, 2 * n, rng);
        std::vector<Arc> arcs;
        std::set<std::pair<int, int>> pairs;
        for (std::size_t e = 0; e < random.values.size(); ++e) {
            if (!pairs.insert(std::minmax(random.tails[e], random.heads[e])).second) continue;
            arcs.push_back({random.tails[e], random.heads[e], random.values[e]});
        }
        auto flow = madeFlow(indexNames(n), arcs);
        flow->solve();
        ComponentArcs c{n, {}, {}, {}};
        const Arcs& all = flow->arcs();
        for (std::size_t e = 0; e < flow->arcCount(); ++e) {
            c.push(flow->localPositions()[all.tails[e]], flow->localPositions()[all.heads[e]], all.values[e]);
        }
        Eigen::VectorXd x(n);
        for (int v : flow->componentVertices(1)) x[flow->localPositions()[v]] = flow->potentials()[v];
        EXPECT_EQ(std::round(diagnosed(c, x, 1).index * 100) / 100, resultOf(*flow).components.at(0).inc);
    }
}

// Where the potentials' differences or the values are rounding noise beside the largest
// |arc value|, the index is 0 (every value 0) or 90 (a pure cycle), for the component and for
// every revision alike. Each implied value is checked against a full re-solve without the
// arc; the indexes are known by construction.
TEST(Judgements, ZeroDifferencesGiveZeroOrNinetyDegrees) {
    struct Case {
        const char* what;
        ComponentArcs c;
        double index;
        std::vector<double> revisedIndexes;  // of the arcs, in arc order
    };
    const std::vector<Case> cases{
        // No arc value but one: without it the others say 0, and revised so, all are 0.
        {"one judgement on a triangle", {3, {0, 1, 2}, {1, 2, 0}, {1, 0, 0}}, -1, {0, -1, -1}},
        {"every value 0", {4, {0, 1, 2, 0, 1}, {1, 2, 3, 2, 3}, {0, 0, 0, 0, 0}}, 0, {0, 0, 0, 0, 0}},
        {"a pure cycle", {3, {1, 2, 0}, {0, 1, 2}, {1, 1, 1}}, 90, {0, 0, 0}},
        {"opposite parallel arcs", {2, {0, 0}, {1, 1}, {0.3, -0.3}}, 90, {0, 0}},
        {"a pure cycle at 1e-200", {3, {1, 2, 0}, {0, 1, 2}, {1e-200, 1e-200, 1e-200}}, 90, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int m = static_cast<int>(k.c.values.size());
        const Diagnosis d = diagnosed(k.c, leastSquares(k.c), m);
        if (k.index >= 0) {
            EXPECT_EQ(d.index, k.index);
        }
        EXPECT_FALSE(std::isnan(d.index));
        ASSERT_EQ(d.worst.size(), static_cast<std::size_t>(m));
        for (const Judgement& j : d.worst) {
            ASSERT_TRUE(j.implied && j.revisedIndex) << "arc " << j.arc;
            const Eigen::VectorXd xr = leastSquares(without(k.c, j.arc));
            const double implied = xr[k.c.heads[j.arc]] - xr[k.c.tails[j.arc]];
            EXPECT_NEAR(*j.implied, implied, 1e-12 * std::fabs(k.c.values[0])) << "arc " << j.arc;
            if (implied == 0) {
                EXPECT_EQ(*j.implied, 0) << "arc " << j.arc;
            }
            EXPECT_FALSE(std::isnan(*j.revisedIndex)) << "arc " << j.arc;
            const double due = k.revisedIndexes[static_cast<std::size_t>(j.arc)];
            if (due >= 0) {
                EXPECT_NEAR(*j.revisedIndex, due, 1e-9) << "arc " << j.arc;
            }
        }
    }
}
