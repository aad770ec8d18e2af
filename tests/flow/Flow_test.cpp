#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/Flow.h"
#include "flow/flow_testing.h"

TEST(Flow, ConstructionSetsBothNames) {
    auto flow = std::make_shared<Flow>("lev_2:");
    EXPECT_EQ(flow->getName(), "lev_2:");
    EXPECT_EQ(flow->name_, "lev_2:");
    EXPECT_EQ(flow->nComp_, 1);
}

TEST(Flow, LoadEdgesFromEdgelist) {
    auto e = std::make_shared<Edgelist>("E");
    e->addNodes({"a", "b"});
    e->idxin(std::vector<int>{0});
    e->idxout(std::vector<int>{1});
    e->df(std::vector<double>{2});
    auto flow = std::make_shared<Flow>("F");
    flow->loadEdges(e);
    EXPECT_EQ(flow->vnames_, e->vnames_);
    EXPECT_EQ(flow->Enum_, 1u);
    EXPECT_EQ(flow->df_source_, (std::vector<double>{2}));
    EXPECT_TRUE(flow->status_["edges"]);
}

TEST(Flow, UndefKeepsOppositeArcsThroughMakeFlow) {
    auto flow = madeFlow(indexNames(2), {{0, 1, 2}, {1, 0, 3}}, "undef");
    EXPECT_EQ(flow->Enum_, 2u);
    EXPECT_EQ(flow->chords_[1].size(), 1u);
    auto summed = madeFlow(indexNames(2), {{0, 1, 2}, {1, 0, 3}}, "sum");
    EXPECT_EQ(summed->Enum_, 1u);
}

TEST(Flow, MakeFlowNormalizesBeforeAggregation) {
    auto flow = loadedFlow(indexNames(3), {{0, 1, 1}, {1, 2, 2}}, "sum");
    flow->setFlownorm(5);
    flow->makeFlow();
    EXPECT_EQ(flow->df_, (std::vector<double>{-2.5, -5}));  // aggregated: head 0 <- 1, head 1 <- 2
    EXPECT_TRUE(flow->isLoaded("make"));
}

TEST(Flow, JoinEdgesCopiesThenAppendsAndNames) {
    auto a = std::make_shared<Flow>("A");
    auto b = loadedFlow({"x", "y"}, {{0, 1, 1}});
    b->fname_ = "B";
    a->joinEdges(b);
    EXPECT_EQ(a->getName(), "A");
    EXPECT_EQ(a->vnames_, b->vnames_);
    EXPECT_FALSE(a->status_["join"]);
    a->joinEdges(b);
    EXPECT_EQ(a->fname_, "A+B");
    EXPECT_EQ(a->name_, "A+B");
    EXPECT_EQ(a->Enum_, 2u);
    EXPECT_TRUE(a->status_["join"]);
}

TEST(Flow, SecondMakeFlowRebuildsTheSameTopology) {
    auto flow = madeFlow(indexNames(4), {{1, 0, 1}, {2, 1, 1}, {0, 2, 1}, {3, 2, 1}}, "sum");
    auto chords = flow->chords_;
    auto components = flow->components_;
    flow->makeFlow();
    EXPECT_EQ(flow->nComp_, 1);
    EXPECT_EQ(flow->chords_, chords);
    EXPECT_EQ(flow->components_, components);
    EXPECT_EQ(flow->spanningTrees_[1]->treeArcs_.size(), 3u);
}

// The same judgement written on another order of the names joins onto the same vertices.
TEST(Flow, JoinMatchesVerticesByName) {
    auto a = loadedFlow({"x", "y", "z"}, {{0, 1, 1}});
    auto b = loadedFlow({"z", "x", "y"}, {{1, 2, 2}, {0, 1, 3}});
    a->joinEdges(b);
    EXPECT_EQ(a->idxin_, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(a->idxout_, (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(a->df_, (std::vector<double>{1, 2, 3}));
}

TEST(FlowErrors, LoadingAndMakingFailWithTheirMessages) {
    auto a = loadedFlow({"x", "y"}, {{0, 1, 1}});
    auto b = loadedFlow({"x", "z"}, {{0, 1, 1}});
    b->fname_ = "B";
    a->fname_ = "A";
    EXPECT_FAILS_WITH(a->joinEdges(b), " Vertex names error!\n \nA: x,y\nB: x,z\n\n");
    auto noArcs = loadedFlow({"x", "y"}, {});
    EXPECT_FAILS_WITH(noArcs->makeFlow(), "  Load error ");
    auto unnamed = loadedFlow({"x", "y"}, {{0, 1, 1}});
    unnamed->fname_ = "";
    EXPECT_FAILS_WITH(unnamed->makeFlow(), "\nInput error!  name is nor settled.\n\n");
    auto notLoaded = std::make_shared<Flow>("F");
    notLoaded->status_["join"] = true;
    EXPECT_FAILS_WITH(notLoaded->setTopology(), "\n   Input Error! Edges are not loaded.\n"
                        "   May be you should reload edgelist after \"joinEdges()\".\n\n");
    EXPECT_FAILS_WITH(notLoaded->setSpanningForest(), "\n    Input Error! Flow topology is missing ...\n\n");
    EXPECT_FAILS_WITH(notLoaded->solve(), "No topology ... \n");
}
