/*
 * Takes a Flow through its stages: edges are loaded or joined, makeFlow derives components with
 * their tree arcs and chords, and solve then gives the potentials. The order is binding, as the
 * error test expects makeFlow to fail without arcs or a name, and solve to fail before makeFlow.
 * The helpers loadedFlow and madeFlow let a test begin at the stage it checks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/Flow.h"
#include "flow/flow_testing.h"

TEST(Flow, LoadEdgesFromEdgelist) {
    Edgelist e("E", 2, Arcs{{1}, {0}, {2}});
    e.setVertexNames({"a", "b"});
    Flow flow("F");
    flow.loadEdges(e);
    EXPECT_EQ(flow.name(), "F");
    EXPECT_EQ(flow.vertexNames(), e.vertexNames());
    EXPECT_EQ(flow.arcCount(), 1u);
    EXPECT_EQ(flow.arcs().values, (std::vector<double>{2}));
    flow.makeFlow();
    flow.solve();
    // A value is head minus tail: the arc runs from 1 to 0 with value 2, so vertex 0 ends 2 above
    // vertex 1.
    EXPECT_NEAR(flow.potentials()[0] - flow.potentials()[1], 2, 1e-12);
}

TEST(Flow, UndefKeepsOppositeArcsThroughMakeFlow) {
    auto flow = madeFlow(indexNames(2), {{0, 1, 2}, {1, 0, 3}}, "undef");
    EXPECT_EQ(flow->arcCount(), 2u);
    // Two vertices need one tree arc, so the opposite arc is left as the chord.
    EXPECT_EQ(flow->component(1).chords.size(), 1u);
    auto summed = madeFlow(indexNames(2), {{0, 1, 2}, {1, 0, 3}}, "sum");
    EXPECT_EQ(summed->arcCount(), 1u);
    EXPECT_EQ(summed->arcs().values, (std::vector<double>{1}));  // head 0 <- 1: 3 - 2
}

TEST(Flow, JoinEdgesCopiesThenAppendsAndNames) {
    auto a = std::make_shared<Flow>("A");
    auto b = loadedFlow({"x", "y"}, {{0, 1, 1}});
    b->rename("B");
    a->joinEdges(*b);
    EXPECT_EQ(a->name(), "A");
    EXPECT_EQ(a->vertexNames(), b->vertexNames());
    EXPECT_EQ(a->arcCount(), 1u);
    // Joining again appends: equal arcs are not merged, and only now do the names combine.
    a->joinEdges(*b);
    EXPECT_EQ(a->name(), "A+B");
    EXPECT_EQ(a->arcCount(), 2u);
}

TEST(Flow, SecondMakeFlowRebuildsTheSameTopology) {
    auto flow = madeFlow(indexNames(4), {{1, 0, 1}, {2, 1, 1}, {0, 2, 1}, {3, 2, 1}}, "sum");
    // A copy, not a reference, since a reference could end up comparing the rebuilt component with
    // itself.
    const SpanningTree first = flow->component(1);
    flow->makeFlow();
    ASSERT_EQ(flow->componentCount(), 1);
    EXPECT_EQ(flow->component(1).chords, first.chords);
    EXPECT_EQ(flow->component(1).vertices, first.vertices);
    EXPECT_EQ(flow->component(1).arcs, first.arcs);
    EXPECT_EQ(flow->component(1).arcs.size(), 3u);
}

// The same judgement written on another order of the names joins onto the same vertices.
TEST(Flow, JoinMatchesVerticesByName) {
    auto a = loadedFlow({"x", "y", "z"}, {{0, 1, 1}});
    auto b = loadedFlow({"z", "x", "y"}, {{1, 2, 2}, {0, 1, 3}});
    a->joinEdges(*b);
    // In b, 1 -> 2 is x -> y, here 0 -> 1; its 0 -> 1 is z -> x, here 2 -> 0.
    EXPECT_EQ(a->arcs().heads, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(a->arcs().tails, (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(a->arcs().values, (std::vector<double>{1, 2, 3}));
}

TEST(FlowErrors, LoadingAndMakingFailWithTheirMessages) {
    auto a = loadedFlow({"x", "y"}, {{0, 1, 1}});
    auto b = loadedFlow({"x", "z"}, {{0, 1, 1}});
    b->rename("B");
    a->rename("A");
    EXPECT_FAILS_WITH(a->joinEdges(*b), " Vertex names error!\n \nA: x,y\nB: x,z\n\n");
    auto noArcs = loadedFlow({"x", "y"}, {});
    EXPECT_FAILS_WITH(noArcs->makeFlow(), "  Load error ");
    auto unnamed = loadedFlow({"x", "y"}, {{0, 1, 1}});
    unnamed->rename("");
    EXPECT_FAILS_WITH(unnamed->makeFlow(), "\nInput error!  name is nor settled.\n\n");
    auto notLoaded = std::make_shared<Flow>("F");
    EXPECT_FAILS_WITH(notLoaded->makeFlow(), "\n   Input Error! Edges are not loaded.\n");
    EXPECT_FAILS_WITH(notLoaded->solve(), "No topology ... \n");
    // Loaded arcs alone are not enough for solve.
    auto loaded = loadedFlow({"x", "y"}, {{0, 1, 1}});
    EXPECT_FAILS_WITH(loaded->solve(), "No topology ... \n");
}
