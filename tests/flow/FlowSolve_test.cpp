/*
 * Tests what solve() leaves in a Flow: potentials, weights and the inconsistency index, and how
 * the text report prints them. Arcs go through madeFlow(), the base is set, solve() runs, and the
 * results are read from the flow itself or from the FlowResult that resultOf() gives. The
 * potentials fit the arc values by least squares, head minus tail, with mean 0 in a component; the
 * weights are the base raised to them, scaled to a total of 1 per component. Components are
 * numbered from 1, starting with the one that holds the last arc.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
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

// The path 2->1->0 adds up to 2. The direct arc 2->0 says 2 in the first triangle and 3 in the
// second, which therefore has no exact potentials.
const std::vector<Arc> kConsistentTriangle{{1, 0, 1}, {2, 1, 1}, {2, 0, 2}};
const std::vector<Arc> kInconsistentTriangle{{1, 0, 1}, {2, 1, 1}, {2, 0, 3}};

// The text report's lines for a solved flow's weights.
std::string rendered(const Flow& flow, const std::string& title) {
    std::ostringstream out;
    renderFlowWeights(out, resultOf(flow), title, 22, 12);
    return out.str();
}

// The base has to be set before solve(), which computes the weights with it.
std::shared_ptr<Flow> solvedFlow(const std::vector<std::string>& names, const std::vector<Arc>& arcs,
                                 const std::string& method, double base = 2) {
    auto flow = madeFlow(names, arcs, method);
    flow->setBase(base);
    flow->solve();
    return flow;
}

// The inconsistency index of the flow's first solved component.
double firstIndex(const Flow& flow) { return resultOf(flow).components.at(0).inc; }

// The failed size assertion leaves only this helper, not the calling test, but it does keep the
// loop from reading past the shorter vector.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
}

}  // namespace

// In a triangle with one arc per pair a potential is the net inflow divided by 3. The inconsistent
// one has inflows 1 + 3 = 4, 1 - 1 = 0 and -4, hence 4/3, 0 and -4/3.
TEST(Solve, PotentialsOfTheWorkedExamples) {
    struct Case {
        std::string label;
        int vertices;
        std::vector<Arc> arcs;
        std::string method;
        std::vector<double> potentials;
        double incIdx;
    };
    const std::vector<Case> cases{
        {"two vertices", 2, {{1, 0, 2}}, "undef", {1, -1}, 0},
        {"consistent triangle, closed form", 3, kConsistentTriangle, "sum", {1, 0, -1}, 0},
        {"inconsistent triangle, LDLT", 3, kInconsistentTriangle, "undef", {4.0 / 3, 0, -4.0 / 3}, 10.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto flow = solvedFlow(indexNames(c.vertices), c.arcs, c.method);
        expectNear(flow->potentials(), c.potentials);
        const FlowResult result = resultOf(*flow);
        ASSERT_EQ(result.components.size(), 1u);
        // The index is the angle in degrees between the arc values and the fitted differences,
        // kept to two decimals. For (1, 1, 3) against (4/3, 4/3, 8/3) the cosine is sqrt(32/33),
        // about 0.9847, which gives 10.02.
        EXPECT_EQ(result.components[0].inc, c.incIdx);
        EXPECT_NEAR(result.components[0].potentials.at("0"), c.potentials[0], 1e-12);
    }
    auto two = solvedFlow(indexNames(2), {{1, 0, 2}}, "undef");
    // The arc carries 2 into its head, vertex 0, and out of its tail, vertex 1.
    EXPECT_EQ(two->inflows(), (std::vector<double>{2, -2}));
}

// Any graph: the potentials of every component are its least-squares potentials with mean
// 0, those of the dense pseudo-inverse, and by name those of its vertices.
TEST(Solve, LaplacePotentialsAreThePseudoInverseSolutionOnRandomGraphs) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int n = std::uniform_int_distribution<int>(2, 12)(rng);
        std::uniform_int_distribution<int> vertex(0, n - 1);
        std::uniform_real_distribution<double> value(-2, 4);
        std::vector<Arc> arcs;
        // Loops are skipped, while repeated and opposite arcs stay in and are not merged under
        // "undef". The graph may fall into several components or leave vertices on no arc.
        for (int i = 0; i < 3 * n; ++i) {
            int t = vertex(rng), h = vertex(rng);
            if (t != h) arcs.push_back({t, h, value(rng)});
        }
        // With few vertices all the draws can be loops, and then there is nothing to solve.
        if (arcs.empty()) continue;
        auto flow = madeFlow(indexNames(n), arcs, "undef");
        flow->solve();
        const FlowResult result = resultOf(*flow);
        // Counts the components met so far that have at least two vertices. It doubles as the
        // index into the results, which must list just these, in the order of their numbers.
        std::size_t solved = 0;
        for (int c = 1; c <= flow->componentCount(); ++c) {
            const std::vector<int>& vertices = flow->componentVertices(c);
            if (vertices.size() < 2) continue;
            const Eigen::VectorXd expected = densePotentials(*flow, c);
            double sum = 0;
            const ComponentResult& component = result.components.at(solved++);
            EXPECT_EQ(component.number, c);
            for (std::size_t i = 0; i < vertices.size(); ++i) {
                const double x = flow->potentials()[static_cast<std::size_t>(vertices[i])];
                EXPECT_NEAR(x, expected(static_cast<Eigen::Index>(i)), 1e-9);
                // Exact equality, unlike the line above: the value by name has to be the very
                // number held by index, not a second computation.
                EXPECT_EQ(component.potentials.at(std::to_string(vertices[i])), x);
                sum += x;
            }
            EXPECT_NEAR(sum, 0, 1e-9);
        }
        EXPECT_EQ(result.components.size(), solved);
    }
}

// The last arc lies among vertices 2, 3 and 4, so they form component 1, and vertices 0 and 1 form
// component 2. Potentials have their own zero mean and weights their own total in both of them, so
// values are comparable only within a component. From 4 to 2 the two arcs of 1 add up to a
// difference of 2.
TEST(Solve, ComponentsAreSolvedIndependently) {
    auto flow = solvedFlow(indexNames(5), {{1, 0, 2}, {4, 3, 1}, {3, 2, 1}}, "undef");
    ASSERT_EQ(flow->componentCount(), 2);
    EXPECT_EQ(flow->potentials().size(), 5u);
    const FlowResult result = resultOf(*flow);
    ASSERT_EQ(result.components.size(), 2u);
    for (const ComponentResult& c : result.components) {
        double sum = 0;
        for (const auto& kv : c.potentials) sum += kv.second;
        EXPECT_NEAR(sum, 0, 1e-12) << c.number;
        double total = 0;
        for (const auto& kv : c.weights) total += kv.second;
        EXPECT_NEAR(total, 1, 1e-12) << c.number;
    }
    EXPECT_NEAR(flow->potentials()[0] - flow->potentials()[1], 2, 1e-12);
    EXPECT_NEAR(flow->potentials()[2] - flow->potentials()[4], 2, 1e-12);
    ASSERT_NE(flow->componentWeight(2), nullptr);
    EXPECT_EQ(*flow->componentWeight(2), result.components[1].weights);
    // The flow's own map spans both components, 3 + 2 names.
    EXPECT_EQ(flow->weights().size(), 5u);
}

// A flow with one component (and a vertex on no arc) keeps its weights once, as weight_,
// and prints them as that component's.
TEST(Solve, SingleComponentKeepsItsWeightsOnce) {
    // Vertex 3 is on no arc, so only three of the four names get a weight.
    auto flow = madeFlow(indexNames(4), {{2, 1, 1}, {1, 0, 2}}, "undef");
    flow->setBase(2);
    EXPECT_EQ(flow->componentWeight(1), nullptr);
    flow->solve();
    // The addresses are compared, not the contents: a copy with equal weights would fail here.
    // Before solving, and for a component number that does not exist, the pointer is null.
    EXPECT_EQ(flow->componentWeight(1), &flow->weights());
    EXPECT_EQ(flow->componentWeight(2), nullptr);
    EXPECT_EQ(flow->weights().size(), 3u);
    // A potential difference d makes a weight ratio of base^d: here 2^1 = 2, and 2^2 = 4 on the
    // next line.
    EXPECT_NEAR(flow->weights().at("1") / flow->weights().at("2"), 2, 1e-12);
    EXPECT_NEAR(flow->weights().at("0") / flow->weights().at("1"), 4, 1e-12);
    const std::string out = rendered(*flow, "W");
    EXPECT_EQ(out.rfind("W\n", 0), 0u) << out;
    EXPECT_NE(out.find("Comp_1 (node -> W)"), std::string::npos) << out;
    EXPECT_NE(out.find("inc = 0"), std::string::npos) << out;
}

TEST(Weights, BaseToThePotentialNormalizedPerComponent) {
    struct Case {
        double base;
        double value;
        double high, low;  // weights of the head and of the tail
    };
    // For base 2 the raw weights are 2^1 = 2 and 2^-1 = 0.5, so the shares are 2 / 2.5 = 0.8 and
    // 0.2. For base 3 they are 3 and 1/3, so 0.9 and 0.1. A difference of 400 in base 10 puts the
    // smaller weight at 10^-400, below the range of a double, so it becomes 0.
    const std::vector<Case> cases{
        {2, 2, 0.8, 0.2},  // potentials 1 and -1
        {3, 2, 0.9, 0.1},
        {10, 400, 1, 0},
        {10, 1000, 1, 0},  // 10^500 overflows unless the largest potential is subtracted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("base " + std::to_string(c.base));
        auto flow = solvedFlow({"a", "b"}, {{1, 0, c.value}}, "undef", c.base);
        EXPECT_NEAR(flow->weights().at("a"), c.high, 1e-15);
        EXPECT_NEAR(flow->weights().at("b"), c.low, 1e-15);
        // An overflow would show up as infinity divided by infinity, which prints as nan.
        EXPECT_EQ(rendered(*flow, "").find("nan"), std::string::npos);
    }
    // A vertex on no arc is missing from the weights altogether; it is not listed with 0.
    auto isolated = solvedFlow({"a", "b", "c"}, {{1, 0, 2}}, "undef");
    EXPECT_EQ(isolated->weights().count("c"), 0u);
    EXPECT_EQ(isolated->weights().size(), 2u);
}

TEST(Inconsistency, IndexOfConsistentAndDegenerateFlows) {
    EXPECT_EQ(firstIndex(*solvedFlow(indexNames(3), kConsistentTriangle, "undef")), 0);
    EXPECT_EQ(firstIndex(*solvedFlow(indexNames(2), {{1, 0, 5}}, "undef")), 0);
    // Equal potentials: all-zero judgements agree with them, a pure cycle is orthogonal.
    EXPECT_EQ(firstIndex(*solvedFlow(indexNames(3), {{1, 0, 0}, {2, 1, 0}}, "undef")), 0);
    EXPECT_EQ(firstIndex(*solvedFlow(indexNames(3), {{1, 0, 1}, {2, 1, 1}, {0, 2, 1}}, "undef")), 90);
}

// A path has no cycle, so its index is 0 and only the reference lines vary. With 3 vertices they
// are left out, with 4 they show the limits, and with 16 they are printed with 0.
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
        // The weight rows come first in the report and are not of interest here, so only its end
        // is compared.
        const std::string tail = c.text + "\n";
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
    EXPECT_EQ(Flow::incReference05(10), 18.03);
    EXPECT_EQ(Flow::incReference10(15), 21.25);
    // The lookup answers 0 for a size without a reference value instead of failing.
    EXPECT_EQ(Flow::incReference05(3), 0);
}

TEST(Reports, RenderedWeightLayout) {
    const std::string deg = "\xC2\xB0";
    // Component 1 holds the last arc, so 1.3 and 1.4 are printed first, with 2/3 and 1/3 for a
    // difference of 1. The vertex "x" is on no arc and does not appear.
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
    // The six arcs form a directed cycle, so the net inflows are 0, the potentials equal and the
    // weights 1/6. The number in brackets comes from the name, not from the vertex index: it is
    // the second part less one, so 1.10 gives 9 and 1.2.3 gives 1. "12" and "1." have no second
    // part and get no brackets.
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
    // A chain through vertices 0 to 17 makes the large component, with values running 1, 2, 3, 1
    // and so on; the single arc 18->19 makes the small one.
    std::vector<Arc> arcs;
    for (int v = 0; v + 1 < 18; ++v) arcs.push_back({v, v + 1, 1.0 + v % 3});
    arcs.push_back({18, 19, 2});
    auto flow = solvedFlow(indexNames(20), arcs, "undef");
    ASSERT_EQ(flow->componentCount(), 2);
    std::size_t named = 0;
    for (const ComponentResult& c : resultOf(*flow).components) {
        for (const auto& [name, x] : c.potentials) {
            const int v = std::stoi(name);
            EXPECT_EQ(flow->potentials().at(static_cast<std::size_t>(v)), x) << name;
            const std::vector<int>& vertices = flow->componentVertices(c.number);
            // The binary search relies on the vertices of a component being in ascending order.
            EXPECT_TRUE(std::binary_search(vertices.begin(), vertices.end(), v)) << name;
            ++named;
        }
    }
    // All 20 vertices are on an arc, so a name lost from either component shows in the count.
    EXPECT_EQ(named, 20u);
}

// An arc to the index just past the names (the lists leave room for it) gives a vertex
// without a name, whose potential is kept under "".
TEST(Solve, VertexPastTheNamesIsSolvedUnderAnEmptyName) {
    // Only indexes 0 and 1 have names; the second arc brings in vertex 2.
    auto flow = solvedFlow({"a", "b"}, {{0, 1, 1}, {1, 2, 1}}, "undef");
    ASSERT_EQ(flow->componentCount(), 1);
    const FlowResult result = resultOf(*flow);
    ASSERT_EQ(result.components.size(), 1u);
    const NamedValues& potentials = result.components[0].potentials;
    std::set<std::string> names;
    for (const auto& kv : potentials) names.insert(kv.first);
    EXPECT_EQ(names, (std::set<std::string>{"", "a", "b"}));
    // The nameless vertex is the head of the arc from "b" with value 1, so it lies 1 above "b".
    EXPECT_NEAR(potentials.at("") - potentials.at("b"), 1, 1e-12);
}
