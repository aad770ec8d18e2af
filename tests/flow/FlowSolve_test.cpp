#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "flow/Flow.h"
#include "flow/FlowResult.h"
#include "report/TextReport.h"
#include "flow/flow_testing.h"
#include "test_support.h"

namespace {

const std::vector<Arc> kConsistentTriangle{{1, 0, 1}, {2, 1, 1}, {2, 0, 2}};
const std::vector<Arc> kInconsistentTriangle{{1, 0, 1}, {2, 1, 1}, {2, 0, 3}};

// The text report's lines for a solved flow's weights (taken from a copy: the result takes
// the flow's weight tables).
std::string rendered(const Flow& flow, const std::string& title) {
    Flow copy = flow;
    std::ostringstream out;
    renderFlowWeights(out, takeResult(copy), title, 22, 12);
    return out.str();
}

std::shared_ptr<Flow> solvedFlow(const std::vector<std::string>& names, const std::vector<Arc>& arcs,
                                 const std::string& method, double base = 2, bool laplace = true) {
    auto flow = madeFlow(names, arcs, method);
    flow->base_ = base;
    flow->solve(laplace ? PotentialMethod::laplace : PotentialMethod::cycles);
    return flow;
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
}

}  // namespace

TEST(Solve, PotentialsOfTheWorkedExamples) {
    struct Case {
        std::string label;
        int vertices;
        std::vector<Arc> arcs;
        std::string method;
        std::vector<double> potentials;
        bool laplaceBuilt;
        double incIdx;
    };
    const std::vector<Case> cases{
        {"two vertices", 2, {{1, 0, 2}}, "undef", {1, -1}, true, 0},
        {"consistent triangle, closed form", 3, kConsistentTriangle, "sum", {1, 0, -1}, false, 0},
        {"inconsistent triangle, LDLT", 3, kInconsistentTriangle, "undef", {4.0 / 3, 0, -4.0 / 3}, true,
         10.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto flow = solvedFlow(indexNames(c.vertices), c.arcs, c.method);
        expectNear(flow->potential_, c.potentials);
        EXPECT_EQ(flow->laplace_.size() > 0, c.laplaceBuilt);
        EXPECT_EQ(flow->incIdx_[1], c.incIdx);
        EXPECT_NEAR(flow->compPotential_[1]["0"], c.potentials[0], 1e-12);
    }
    auto two = solvedFlow(indexNames(2), {{1, 0, 2}}, "undef");
    EXPECT_EQ(two->flowDiffVec_, Eigen::Vector2d(2, -2));
    EXPECT_EQ(two->laplace_, (Eigen::Matrix2d() << 1, -1, -1, 1).finished());
}

// Any graph: the Laplace potentials satisfy the normal equations L X = b with mean 0, and
// the cycle solver reaches the same potentials up to a constant.
TEST(Solve, LaplaceAndCycleSolversAgreeOnRandomGraphs) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int n = std::uniform_int_distribution<int>(2, 12)(rng);
        std::uniform_int_distribution<int> vertex(0, n - 1);
        std::uniform_real_distribution<double> value(-2, 4);
        std::vector<Arc> arcs;
        for (int i = 0; i < 3 * n; ++i) {
            int t = vertex(rng), h = vertex(rng);
            if (t != h) arcs.push_back({t, h, value(rng)});
        }
        if (arcs.empty()) continue;
        auto laplace = madeFlow(indexNames(n), arcs, "undef");
        auto cycles = madeFlow(indexNames(n), arcs, "undef");
        laplace->solve();
        cycles->solve(PotentialMethod::cycles);
        for (int c = 1; c <= laplace->nComp_; ++c) {
            if (laplace->components_[c].size() < 2) continue;
            laplace->makeFlowDiffEigen(c);
            laplace->makeLaplaceMatrix(c);
            Eigen::VectorXd X(static_cast<Eigen::Index>(laplace->components_[c].size()));
            double cycleMean = 0;
            for (const auto& [v, i] : laplace->localIndex(c)) {
                X(i) = laplace->potential_[v];
                cycleMean += cycles->compPotential_[c][std::to_string(v)];
            }
            cycleMean /= static_cast<double>(X.size());
            EXPECT_NEAR(X.sum(), 0, 1e-9);
            EXPECT_LT((laplace->laplace_ * X - laplace->flowDiffVec_).norm(), 1e-9);
            for (const auto& [v, i] : laplace->localIndex(c)) {
                EXPECT_NEAR(cycles->compPotential_[c][std::to_string(v)] - cycleMean, X(i), 1e-9);
            }
            EXPECT_EQ(cycles->incIdx_[c], -1);
            for (int u : cycles->chords_[c]) EXPECT_NEAR(cycles->flowGainAlongCycle(u, 0, false), 0, 1e-9);
        }
    }
}

TEST(Solve, ComponentsAreSolvedIndependently) {
    auto flow = solvedFlow(indexNames(5), {{1, 0, 2}, {4, 3, 1}, {3, 2, 1}}, "undef");
    ASSERT_EQ(flow->nComp_, 2);
    EXPECT_EQ(flow->potential_.size(), 5u);
    for (const auto& [c, potentials] : flow->compPotential_) {
        double sum = 0;
        for (const auto& kv : potentials) sum += kv.second;
        EXPECT_NEAR(sum, 0, 1e-12) << c;
    }
    EXPECT_NEAR(flow->potential_[0] - flow->potential_[1], 2, 1e-12);
    EXPECT_NEAR(flow->potential_[2] - flow->potential_[4], 2, 1e-12);
    double sum = 0;
    for (const auto& kv : flow->compWeight_[2]) sum += kv.second;
    EXPECT_NEAR(sum, 1, 1e-12);
    EXPECT_EQ(flow->componentWeight(2), &flow->compWeight_[2]);
    EXPECT_EQ(flow->weight_.size(), 5u);
}

// A flow with one component (and a vertex on no arc) keeps its weights once, as weight_,
// and prints them as that component's.
TEST(Solve, SingleComponentKeepsItsWeightsOnce) {
    auto flow = madeFlow(indexNames(4), {{2, 1, 1}, {1, 0, 2}}, "undef");
    flow->base_ = 2;
    EXPECT_EQ(flow->componentWeight(1), nullptr);
    flow->solve();
    EXPECT_TRUE(flow->compWeight_.empty());
    EXPECT_EQ(flow->componentWeight(1), &flow->weight_);
    EXPECT_EQ(flow->componentWeight(2), nullptr);
    EXPECT_EQ(flow->weight_.size(), 3u);
    EXPECT_NEAR(flow->weight_["1"] / flow->weight_["2"], 2, 1e-12);
    EXPECT_NEAR(flow->weight_["0"] / flow->weight_["1"], 4, 1e-12);
    const std::string out = rendered(*flow, "W");
    EXPECT_EQ(out.rfind("W\n", 0), 0u) << out;
    EXPECT_NE(out.find("Comp_1 (node -> W)"), std::string::npos) << out;
    EXPECT_NE(out.find("inc = 0"), std::string::npos) << out;
}

// A spanning tree that is a path of 100,000 vertices: makeX walks it without recursion.
TEST(Solve, MakeXSpreadsPotentialsAlongALongPath) {
    const int n = 100000;
    std::vector<int> heads, tails;
    std::vector<double> values;
    for (int k = 0; k + 1 < n; ++k) {
        tails.push_back(k);
        heads.push_back(k + 1);
        values.push_back(k % 3 == 0 ? 0.5 : -0.25);
    }
    auto flow = std::make_shared<Flow>("path");
    flow->loadEdges(indexNames(n), heads, tails, values);
    flow->makeFlow();
    const Tree& tree = *flow->spanningTrees_[1];
    ASSERT_EQ(tree.vertices_.size(), static_cast<std::size_t>(n));
    std::map<int, double> X{{0, 0.0}};
    std::map<int, bool> visited;
    EXPECT_FALSE(flow->spanningTrees_[1]->makeX(0, flow->df_, X, visited));
    ASSERT_EQ(X.size(), static_cast<std::size_t>(n));
    for (int k = 0; k + 1 < n; ++k) ASSERT_NEAR(X[k + 1] - X[k], values[k], 1e-9) << k;
    flow->solve(PotentialMethod::cycles);  // the cycle solver also walks the tree with makeX
    EXPECT_EQ(flow->compPotential_[1].size(), static_cast<std::size_t>(n));
}

TEST(Weights, BaseToThePotentialNormalizedPerComponent) {
    struct Case {
        double base;
        double value;
        double high, low;  // weights of the head and of the tail
    };
    const std::vector<Case> cases{
        {2, 2, 0.8, 0.2},  // potentials 1 and -1
        {3, 2, 0.9, 0.1},
        {10, 400, 1, 0},
        {10, 1000, 1, 0},  // 10^500 overflows unless the largest potential is subtracted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("base " + std::to_string(c.base));
        auto flow = solvedFlow({"a", "b"}, {{1, 0, c.value}}, "undef", c.base);
        EXPECT_NEAR(flow->weight_["a"], c.high, 1e-15);
        EXPECT_NEAR(flow->weight_["b"], c.low, 1e-15);
        EXPECT_EQ(flow->weightByIndex().at(0), flow->weight_["a"]);
        EXPECT_EQ(rendered(*flow, "").find("nan"), std::string::npos);
    }
    auto isolated = solvedFlow({"a", "b", "c"}, {{1, 0, 2}}, "undef");
    EXPECT_EQ(isolated->weight_.count("c"), 0u);
    EXPECT_EQ(isolated->weightByIndex(),
              (std::map<int, double>{{0, isolated->weight_["a"]}, {1, isolated->weight_["b"]}}));
}

TEST(Inconsistency, IndexOfConsistentAndDegenerateFlows) {
    EXPECT_EQ(solvedFlow(indexNames(3), kConsistentTriangle, "undef")->incIdx_[1], 0);
    EXPECT_EQ(solvedFlow(indexNames(2), {{1, 0, 5}}, "undef")->incIdx_[1], 0);
    // Equal potentials: all-zero judgements agree with them, a pure cycle is orthogonal.
    EXPECT_EQ(solvedFlow(indexNames(3), {{1, 0, 0}, {2, 1, 0}}, "undef")->incIdx_[1], 0);
    EXPECT_EQ(solvedFlow(indexNames(3), {{1, 0, 1}, {2, 1, 1}, {0, 2, 1}}, "undef")->incIdx_[1], 90);
}

TEST(Inconsistency, ReferenceLinesFromFourVertices) {
    struct Case {
        int vertices;
        std::string text;
    };
    const std::string deg = "\xC2\xB0";
    const std::vector<Case> cases{
        {3, "    inc = 0" + deg + "\n"},
        {4, "    inc = 0" + deg + "\nmax inc (5% quantile) = 5.32" + deg +
                " (Varnek)\nmax inc (10% quantile) = 7.65" + deg + " (Varnek)\n\n"},
        {16, "    inc = 0" + deg + "\nmax inc (5% quantile) = 0" + deg +
                 " (Varnek)\nmax inc (10% quantile) = 0" + deg + " (Varnek)\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vertices) + " vertices");
        std::vector<Arc> path;
        for (int k = 0; k + 1 < c.vertices; ++k) path.push_back({k, k + 1, 1});
        auto flow = solvedFlow(indexNames(c.vertices), path, "undef");
        const std::string out = rendered(*flow, "");
        const std::string tail = c.text + "\n";
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
    Flow flow("tables");
    EXPECT_EQ(flow.incReference05(10), 18.03);
    EXPECT_EQ(flow.incReference10(15), 21.25);
    EXPECT_EQ(flow.incReference05(3), 0);
}

TEST(Reports, RenderedWeightLayout) {
    const std::string deg = "\xC2\xB0";
    auto two = solvedFlow({"1.1", "1.2", "1.3", "1.4", "x"}, {{1, 0, 2}, {3, 2, 1}}, "undef");
    EXPECT_EQ(rendered(*two, "    Weights:"),
              "    Weights:\n"
              "    Comp_1 (node -> W) (sorted):\n"
              "      1.3(2) -> 0.666667\n"
              "      1.4(3) -> 0.333333\n"
              "    inc = 0" + deg + "\n"
              "    Comp_2 (node -> W) (sorted):\n"
              "      1.1(0) -> 0.8\n"
              "      1.2(1) -> 0.2\n"
              "    inc = 0" + deg + "\n"
              "\n");
    // Names of digits and "." only, all weights equal: the lines stand in descending
    // label order, where "(" sorts before "." and the digits.
    auto cycle = solvedFlow({"1.1", "1.10", "1.2", "1.2.3", "12", "1."},
                            {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 0, 1}}, "undef");
    const std::string rows = "    Comp_1 (node -> W) (sorted):\n"
                             "          12 -> 0.166667\n"
                             "    1.2.3(1) -> 0.166667\n"
                             "      1.2(1) -> 0.166667\n"
                             "     1.10(9) -> 0.166667\n"
                             "      1.1(0) -> 0.166667\n"
                             "          1. -> 0.166667\n";
    EXPECT_EQ(rendered(*cycle, "").substr(0, rows.size()), rows);
    auto named = solvedFlow({"Price", "a.b"}, {{1, 0, 2}}, "undef");
    EXPECT_EQ(rendered(*named, ""),
              "    Comp_1 (node -> W) (sorted):\n"
              "       Price -> 0.8\n"
              "         a.b -> 0.2\n"
              "    inc = 0" + deg + "\n"
              "\n");
}

// Potentials by name agree with those by index, for a component holding most vertices
// and for one holding few of them.
TEST(Solve, PotentialsByNameMatchThoseByIndex) {
    std::vector<Arc> arcs;
    for (int v = 0; v + 1 < 18; ++v) arcs.push_back({v, v + 1, 1.0 + v % 3});
    arcs.push_back({18, 19, 2});
    auto flow = solvedFlow(indexNames(20), arcs, "undef");
    ASSERT_EQ(flow->nComp_, 2);
    const std::map<std::string, int> index = flow->vertexIndex();
    std::size_t named = 0;
    for (const auto& [c, potentials] : flow->compPotential_) {
        for (const auto& [name, x] : potentials) {
            EXPECT_EQ(flow->potential_.at(index.at(name)), x) << name;
            const std::vector<int>& vertices = flow->components_[c];
            EXPECT_TRUE(std::binary_search(vertices.begin(), vertices.end(), index.at(name))) << name;
            ++named;
        }
    }
    EXPECT_EQ(named, 20u);
}

// An arc to the index just past the names (the lists leave room for it) gives a vertex
// without a name, whose potential is kept under "".
TEST(Solve, VertexPastTheNamesIsSolvedUnderAnEmptyName) {
    auto flow = solvedFlow({"a", "b"}, {{0, 1, 1}, {1, 2, 1}}, "undef");
    ASSERT_EQ(flow->nComp_, 1);
    std::set<std::string> names;
    for (const auto& kv : flow->compPotential_[1]) names.insert(kv.first);
    EXPECT_EQ(names, (std::set<std::string>{"", "a", "b"}));
    EXPECT_NEAR(flow->compPotential_[1][""] - flow->compPotential_[1]["b"], 1, 1e-12);
}
