#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "flow/Flow.h"
#include "flow/flow_testing.h"

namespace {

struct TreeExpectation {
    int root;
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

void expectForest(Flow& flow, const std::vector<TreeExpectation>& expected) {
    ASSERT_EQ(flow.nComp_, static_cast<int>(expected.size()));
    for (int c = 1; c <= flow.nComp_; ++c) {
        SCOPED_TRACE("component " + std::to_string(c));
        const TreeExpectation& e = expected[c - 1];
        const Tree& tree = *flow.spanningTrees_.at(c);
        EXPECT_EQ(tree.root_, e.root);
        EXPECT_EQ(tree.treeArcs_, e.treeArcs);
        EXPECT_EQ(flow.chords_.at(c), e.chords);
        const std::vector<int> vertices(e.vertices.begin(), e.vertices.end());
        EXPECT_EQ(tree.vertices_, vertices);
        EXPECT_EQ(flow.components_.at(c), vertices);
        for (int u : e.chords) EXPECT_EQ(flow.chordComponent(u), c);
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
        EXPECT_TRUE(flow->isolatedVertices_.empty());
    }
}

TEST(SpanningForest, VerticesOnNoArcAreIsolated) {
    auto flow = madeFlow(indexNames(5), {{1, 0, 1}, {3, 1, 1}});
    EXPECT_EQ(flow->isolatedVertices_, (std::set<int>{2, 4}));
    EXPECT_EQ(flow->nComp_, 1);
    EXPECT_EQ(flow->components_[1], (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(flow->localIndex(1), (std::map<int, int>{{0, 0}, {1, 1}, {3, 2}}));
    EXPECT_EQ(flow->incIdx_[1], -1);
}

TEST(SpanningForest, EventsMatchPlainPassesOnRandomGraphs) {
    std::mt19937 rng(20240601);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        RandomGraph g = randomGraph(rng);
        auto flow = madeFlow(indexNames(g.vertices), g.arcs);
        expectForest(*flow, plainForest(flow->idxin_, flow->idxout_));

        // The single-tree form leaves exactly the arcs of the other components free.
        auto single = loadedFlow(indexNames(g.vertices), g.arcs);
        single->setTopology();
        std::vector<int> free;
        for (std::size_t i = 0; i < g.arcs.size(); ++i) free.push_back(static_cast<int>(i));
        bool more = single->setSpanningTree(1, free);
        std::set<int> first(flow->spanningTrees_[1]->treeArcs_.begin(),
                            flow->spanningTrees_[1]->treeArcs_.end());
        first.insert(flow->chords_[1].begin(), flow->chords_[1].end());
        std::vector<int> rest;
        for (std::size_t i = 0; i < g.arcs.size(); ++i) {
            if (!first.count(static_cast<int>(i))) rest.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(free, rest);
        EXPECT_EQ(more, !rest.empty());

        // Net inflows cancel within every component.
        for (const auto& [c, vertices] : flow->components_) {
            double sum = 0;
            for (int v : vertices) sum += flow->flowDiff_[v];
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
    flow->loadEdges(indexNames(m + 1), heads, tails, values);
    flow->makeFlow();
    ASSERT_EQ(flow->nComp_, 1);
    EXPECT_TRUE(flow->chords_[1].empty());
    const std::vector<int>& treeArcs = flow->spanningTrees_[1]->treeArcs_;
    ASSERT_EQ(treeArcs.size(), static_cast<std::size_t>(m));
    EXPECT_EQ(treeArcs[0], m - 1);
    for (int k = 0; k < m - 1; ++k) ASSERT_EQ(treeArcs[k + 1], k);
}

// A tree grown arc by arc keeps its vertices ascending, whichever end is attached.
TEST(SpanningForest, TreeGrownArcByArcKeepsItsVerticesInOrder) {
    Tree tree(5, 9);
    tree.addTreeArc(0, 5, 8);  // attaches the tail 8
    tree.addTreeArc(1, 2, 5);  // attaches the head 2
    tree.addTreeArc(2, 8, 7);
    tree.addTreeArc(3, 9, 2);
    EXPECT_EQ(tree.vertices_, (std::vector<int>{2, 5, 7, 8, 9}));
    EXPECT_TRUE(tree.hasVertex(7));
    EXPECT_FALSE(tree.hasVertex(6));
    EXPECT_EQ(tree.vcount_, 9 + 5);
    EXPECT_EQ(tree.path(7, 9), (std::vector<int>{7, 8, 5, 2, 9}));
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

TEST(BasicCycles, ClosedWalkThroughTheTreeAndPathNotation) {
    auto flow = madeFlow(indexNames(3), {{1, 0, 1}, {2, 1, 1}, {0, 2, 1}});
    flow->setBasicCycles();
    EXPECT_EQ(flow->basicCycles_[0], (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(flow->cyclePaths_[0], (std::vector<std::pair<int, bool>>{{0, true}, {2, true}, {1, true}}));
    EXPECT_EQ(flow->cycle2string(0), "1(0)0(2)2(1)1");

    // Against the direction of a tree arc: 0 -> 1, 0 -> 2, chord 1 -> 2.
    auto mixed = madeFlow(indexNames(3), {{0, 1, 1}, {1, 2, 1}, {0, 2, 2}});
    ASSERT_EQ(mixed->chords_[1], (std::vector<int>{0}));
    mixed->setBasicCycles();
    EXPECT_EQ(mixed->basicCycles_[0], (std::vector<int>{0, 2, 1, 0}));
    EXPECT_EQ(mixed->cyclePaths_[0],
              (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, false}}));
    EXPECT_EQ(mixed->cycle2string(0), "0(0)1(1)2(-2)0");
}

TEST(BasicCycles, EveryCycleIsRealAndGainsNothingOnConsistentFlows) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> potential(-5, 5);
    for (int round = 0; round < 100; ++round) {
        RandomGraph g = randomGraph(rng);
        std::vector<double> x(g.vertices);
        for (double& v : x) v = potential(rng);
        for (Arc& a : g.arcs) a.value = x[a.head] - x[a.tail];
        auto flow = madeFlow(indexNames(g.vertices), g.arcs);
        flow->setBasicCycles();
        for (const auto& [c, chords] : flow->chords_) {
            const Tree& tree = *flow->spanningTrees_[c];
            for (int u : chords) {
                const std::vector<int>& walk = flow->basicCycles_[u];
                const auto& notation = flow->cyclePaths_[u];
                ASSERT_GE(walk.size(), 3u);
                EXPECT_EQ(walk.front(), flow->idxout_[u]);
                EXPECT_EQ(walk.back(), flow->idxout_[u]);
                EXPECT_EQ(walk[walk.size() - 2], flow->idxin_[u]);
                ASSERT_EQ(notation.size(), walk.size() - 1);
                EXPECT_EQ(notation.front(), (std::pair<int, bool>{u, true}));
                for (std::size_t k = 1; k < notation.size(); ++k) {
                    EXPECT_TRUE(tree.arcHead_.count(notation[k].first));
                }
                EXPECT_NEAR(flow->flowGainAlongCycle(u, 0, false), 0, 1e-9);
                EXPECT_EQ(flow->flowGainAlongCycle(u, 1, false), static_cast<double>(notation.size()));
            }
        }
    }
}

// Names "L.k" with k the vertex's place, as a level flow has them, are ordered without
// comparing them; any other names by comparison. Either way vertexIndex() and the order by
// name agree with the names.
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
        auto flow = madeFlow(c.names, chain);
        EXPECT_EQ(flow->nameOrder_, c.order) << c.names[0];
        for (std::size_t k = 0; k < c.order.size(); ++k) EXPECT_EQ(flow->nameRank_[c.order[k]], static_cast<int>(k));
        for (const auto& [name, v] : flow->vertexIndex()) EXPECT_EQ(c.names[v], name);
        const std::size_t distinct = std::set<std::string>(c.names.begin(), c.names.end()).size();
        EXPECT_EQ(flow->vertexIndex().size(), distinct);
        EXPECT_EQ(flow->distinctNames_, distinct == c.names.size());
    }
}
