#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "flow/Flow.h"
#include "flow/FlowResult.h"
#include "flow/flow_testing.h"

namespace {

struct TreeExpectation {
    int root;  // where the reference grows the tree from
    std::vector<int> treeArcs;
    std::vector<int> chords;
    std::set<int> vertices;
};

// The spanning forest by plain passes over the free arcs, from the last to the first,
// repeated while a pass removes an arc: the reference for the event-driven version.
std::vector<TreeExpectation> plainForest(const std::vector<int>& heads, const std::vector<int>& tails) {
    std::vector<int> free;
    for (std::size_t i = 0; i < heads.size(); ++i) free.push_back(static_cast<int>(i));
    std::vector<TreeExpectation> forest;
    while (!free.empty()) {
        TreeExpectation tree{tails[free.back()], {}, {}, {tails[free.back()]}};
        bool removed = true;
        while (removed) {
            removed = false;
            for (int k = static_cast<int>(free.size()) - 1; k >= 0; --k) {
                int u = free[k];
                bool hin = tree.vertices.count(heads[u]) > 0;
                bool tin = tree.vertices.count(tails[u]) > 0;
                if (!hin && !tin) continue;
                if (hin && tin) {
                    tree.chords.push_back(u);
                } else {
                    tree.vertices.insert(hin ? tails[u] : heads[u]);
                    tree.treeArcs.push_back(u);
                }
                free.erase(free.begin() + k);
                removed = true;
            }
        }
        forest.push_back(tree);
    }
    return forest;
}

// The components, their tree arcs in the order they were added, chords in the order they
// were found, and vertices; the local positions number each component's vertices in order.
void expectForest(const Flow& flow, const std::vector<TreeExpectation>& expected) {
    ASSERT_EQ(flow.componentCount(), static_cast<int>(expected.size()));
    for (int c = 1; c <= flow.componentCount(); ++c) {
        SCOPED_TRACE("component " + std::to_string(c));
        const TreeExpectation& e = expected[c - 1];
        const SpanningTree& tree = flow.component(c);
        EXPECT_EQ(tree.arcs, e.treeArcs);
        EXPECT_EQ(tree.chords, e.chords);
        const std::vector<int> vertices(e.vertices.begin(), e.vertices.end());
        EXPECT_EQ(tree.vertices, vertices);
        EXPECT_EQ(flow.componentVertices(c), vertices);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            EXPECT_EQ(flow.localPositions().at(static_cast<std::size_t>(vertices[i])), static_cast<int>(i));
        }
    }
}

struct RandomGraph {
    int vertices;
    std::vector<Arc> arcs;
};

RandomGraph randomGraph(std::mt19937& rng) {
    int n = std::uniform_int_distribution<int>(2, 25)(rng);
    int m = std::uniform_int_distribution<int>(1, 2 * n + 5)(rng);
    std::uniform_int_distribution<int> vertex(0, n - 1);
    std::uniform_real_distribution<double> value(-3, 3);
    RandomGraph g{n, {}};
    while (static_cast<int>(g.arcs.size()) < m) {
        int t = vertex(rng);
        int h = vertex(rng);
        if (t != h) g.arcs.push_back({t, h, value(rng)});
    }
    return g;
}

}  // namespace

TEST(SpanningForest, ExamplesGiveRootsChordsAndComponentNumbers) {
    struct Case {
        int vertices;
        std::vector<Arc> arcs;
        std::vector<TreeExpectation> forest;
    };
    const std::vector<Case> cases{
        {3, {{1, 0, 1}, {2, 1, 1}}, {{2, {1, 0}, {}, {0, 1, 2}}}},
        {3, {{1, 0, 1}, {2, 1, 1}, {0, 2, 1}}, {{0, {2, 1}, {0}, {0, 1, 2}}}},
        {4, {{1, 0, 1}, {3, 2, 1}}, {{3, {1}, {}, {2, 3}}, {1, {0}, {}, {0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.arcs.size()) + " arcs");
        auto flow = madeFlow(indexNames(c.vertices), c.arcs);
        expectForest(*flow, c.forest);
        EXPECT_TRUE(flow->isolatedVertices().empty());
    }
}

TEST(SpanningForest, VerticesOnNoArcAreIsolated) {
    auto flow = madeFlow(indexNames(5), {{1, 0, 1}, {3, 1, 1}});
    EXPECT_EQ(flow->isolatedVertices(), (std::set<int>{2, 4}));
    EXPECT_EQ(flow->componentCount(), 1);
    EXPECT_EQ(flow->componentVertices(1), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(flow->localPositions(), (std::vector<int>{0, 1, -1, 2}));
    flow->solve();
    const FlowResult result = takeResult(*flow);
    EXPECT_EQ(result.leftOut, (std::vector<std::string>{"2", "4"}));
    ASSERT_EQ(result.components.size(), 1u);
    EXPECT_EQ(result.components[0].size, 3u);
}

TEST(SpanningForest, EventsMatchPlainPassesOnRandomGraphs) {
    std::mt19937 rng(20240601);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        RandomGraph g = randomGraph(rng);
        auto flow = madeFlow(indexNames(g.vertices), g.arcs);
        expectForest(*flow, plainForest(flow->arcs().heads, flow->arcs().tails));

        // Net inflows cancel within every component.
        for (int c = 1; c <= flow->componentCount(); ++c) {
            double sum = 0;
            for (int v : flow->componentVertices(c)) sum += flow->inflows()[v];
            EXPECT_NEAR(sum, 0, 1e-9) << "component " << c;
        }
    }
}

// The root arc (the highest index) leaves vertex 0; along the path the arcs then count
// up from 0, so each plain pass would attach a single vertex.
TEST(SpanningForest, LongPathInUnluckyOrder) {
    const int m = 200000;
    std::vector<int> heads(m), tails(m);
    std::vector<double> values(m, 1.0);
    tails[m - 1] = 0;  // the root arc: 0 -> 1
    heads[m - 1] = 1;
    for (int k = 0; k < m - 1; ++k) {  // arc k: k + 1 -> k + 2
        tails[k] = k + 1;
        heads[k] = k + 2;
    }
    auto flow = std::make_shared<Flow>("path");
    flow->loadEdges(indexNames(m + 1), Arcs{tails, heads, values});
    flow->makeFlow();
    ASSERT_EQ(flow->componentCount(), 1);
    EXPECT_TRUE(flow->component(1).chords.empty());
    const std::vector<int>& treeArcs = flow->component(1).arcs;
    ASSERT_EQ(treeArcs.size(), static_cast<std::size_t>(m));
    EXPECT_EQ(treeArcs[0], m - 1);
    for (int k = 0; k < m - 1; ++k) ASSERT_EQ(treeArcs[k + 1], k);
}

TEST(Topology, IsCompleteOnlyWhenArcsAreMerged) {
    struct Case {
        int vertices;
        std::vector<Arc> arcs;
        std::string method;
        bool complete;
    };
    const std::vector<Arc> triangle{{1, 0, 1}, {2, 1, 1}, {2, 0, 2}};
    const std::vector<Arc> k4{{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {2, 1, 1}, {3, 1, 1}, {3, 2, 1}};
    const std::vector<Case> cases{
        {3, triangle, "sum", true},
        {3, triangle, "average", true},
        {3, triangle, "undef", false},
        {4, k4, "sum", true},
        {4, {{1, 0, 1}, {2, 1, 1}, {3, 2, 1}}, "sum", false},
        {3, {{1, 0, 1}, {0, 1, 1}, {2, 1, 1}}, "sum", false},  // opposite arcs merge into one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + std::to_string(c.arcs.size()));
        EXPECT_EQ(madeFlow(indexNames(c.vertices), c.arcs, c.method)->isComplete(1), c.complete);
    }
}

// Names "L.k" with k the vertex's place, as a level flow has them, are ordered without
// comparing them; any other names by comparison. Either way the potentials by name come
// in name order, a repeated name with the value of its last vertex.
TEST(VertexMaps, NameOrderOfPlaceNamesAndOtherNames) {
    std::vector<std::string> places;
    for (int k = 1; k <= 12; ++k) places.push_back("3." + std::to_string(k));
    struct Case { std::vector<std::string> names; std::vector<int> order; };
    const std::vector<Case> cases = {
        {places, {0, 9, 10, 11, 1, 2, 3, 4, 5, 6, 7, 8}},
        {{"3.2", "3.1", "3.3"}, {1, 0, 2}},
        {{"b", "a", "3.2"}, {2, 1, 0}},
        {{"x", "x", "a"}, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<Arc> chain;
        for (int v = 0; v + 1 < static_cast<int>(c.names.size()); ++v) chain.push_back({v, v + 1, 1});
        SCOPED_TRACE(c.names[0]);
        auto flow = madeFlow(c.names, chain);
        flow->solve();
        std::vector<std::string> inOrder;
        std::map<std::string, double> last;  // by name, the value of the last vertex in name order
        for (int v : c.order) {
            if (inOrder.empty() || inOrder.back() != c.names[v]) inOrder.push_back(c.names[v]);
            last[c.names[v]] = flow->potentials()[static_cast<std::size_t>(v)];
        }
        const FlowResult result = takeResult(*flow);
        ASSERT_EQ(result.components.size(), 1u);
        std::vector<std::string> names;
        for (const auto& [name, x] : result.components[0].potentials) {
            names.push_back(name);
            EXPECT_EQ(x, last.at(name)) << name;
        }
        EXPECT_EQ(names, inOrder);
    }
}
