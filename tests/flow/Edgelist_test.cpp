#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "flow/Edgelist.h"
#include "flow/flow_testing.h"

namespace {

std::shared_ptr<Edgelist> edgelist(const std::string& name, int vertices, const std::vector<Arc>& arcs) {
    auto e = std::make_shared<Edgelist>(name);
    e->addNodes(indexNames(vertices));
    for (const Arc& a : arcs) {
        e->idxin(a.head);
        e->idxout(a.tail);
        e->df(a.value);
    }
    e->reloadHeads();
    e->reloadValues();
    return e;
}

}  // namespace

TEST(Edgelist, AddNodesNumbersNamesFromZero) {
    Edgelist e("E");
    e.addNodes({"x", "y", "z"});
    EXPECT_EQ(e.Nnum_, 3u);
    EXPECT_EQ(e.idxnodes_, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(e.idx2name().at(2), "z");
}

TEST(Edgelist, AppendingKeepsSourceAndCountRules) {
    Edgelist e("E");
    e.idxin(std::vector<int>{0, 1});
    EXPECT_EQ(e.Enum_, 2u);
    e.idxin(2);  // single appends do not count
    EXPECT_EQ(e.Enum_, 2u);
    e.df(std::vector<double>{1, 2});
    e.df(3.0);
    e.multiply(2);
    EXPECT_EQ(e.df_, (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(e.df_source_, (std::vector<double>{1, 2}));
    e.reloadValues();
    EXPECT_EQ(e.df_source_, e.df_);
}

struct AggregateCase {
    std::string method;
    std::vector<Arc> arcs;
    std::vector<int> heads, tails;
    std::vector<double> values;
};

TEST(Edgelist, AggregateMergesEveryVertexPair) {
    const std::vector<Arc> opposite{{0, 1, 2}, {1, 0, 3}};  // a->b 2, b->a 3
    const std::vector<Arc> mixed{{2, 0, 1}, {1, 2, 4}, {0, 1, 1}, {1, 0, 2}};
    const std::vector<AggregateCase> cases{
        {"sum", opposite, {0}, {1}, {1}},
        {"average", opposite, {0}, {1}, {0.5}},
        {"sum", mixed, {0, 0, 1}, {1, 2, 2}, {1, 1, -4}},
        {"average", mixed, {0, 0, 1}, {1, 2, 2}, {0.5, 1, -4}},
        {"undef", opposite, {1, 0}, {0, 1}, {2, 3}},
    };
    for (const AggregateCase& c : cases) {
        SCOPED_TRACE(c.method + " on " + std::to_string(c.arcs.size()) + " arcs");
        auto e = edgelist("E", 3, c.arcs);
        e->setAggmethod(c.method);
        e->aggregate();
        EXPECT_EQ(e->idxin_, c.heads);
        EXPECT_EQ(e->idxout_, c.tails);
        EXPECT_EQ(e->df_, c.values);
        EXPECT_EQ(e->df_source_, c.values);
        EXPECT_EQ(e->Enum_, c.heads.size());
    }
}

// Vertex indexes far apart (or negative) take the comparison sort instead of the counting
// passes: both must merge in the same pair order and add in the same arc order.
TEST(Edgelist, AggregateGivesTheSameForSmallAndFarApartIndexes) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> vertex(0, 7);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<Arc> arcs;
    while (arcs.size() < 200) {
        int t = vertex(rng), h = vertex(rng);
        if (t != h) arcs.push_back({t, h, value(rng)});
    }
    for (int offset : {1000000, -50}) {
        std::vector<Arc> shifted = arcs;
        for (Arc& a : shifted) {
            a.tail += offset;
            a.head += offset;
        }
        auto near = edgelist("E", 8, arcs);
        auto far = edgelist("E", 8, shifted);
        near->setAggmethod("sum");
        far->setAggmethod("sum");
        near->aggregate();
        far->aggregate();
        ASSERT_EQ(far->idxin_.size(), near->idxin_.size());
        for (std::size_t i = 0; i < near->idxin_.size(); ++i) {
            EXPECT_EQ(far->idxin_[i] - offset, near->idxin_[i]);
            EXPECT_EQ(far->idxout_[i] - offset, near->idxout_[i]);
        }
        EXPECT_EQ(far->df_, near->df_);  // bit for bit: the same additions in the same order
    }
}

TEST(EdgelistErrors, AggregateRefusesUnknownMethod) {
    auto e = edgelist("E", 2, {{0, 1, 1}});
    e->setAggmethod("max");
    EXPECT_FAILS_WITH(e->aggregate(), "\n  Input error (Edgelist::aggmethod_) = 'max'\n"
                        "  Aggregation method should be: [sum,average,undef]\n\n\n");
}

TEST(EdgelistErrors, ChecksStopWithTheirMessages) {
    auto loop = edgelist("E", 3, {{0, 1, 1}, {1, 1, 2}});
    EXPECT_FAILS_WITH(loop->checkEdgelist(), "  Loops are not allowed.\n  1 -> 1\n");
    auto unnamed = edgelist("", 2, {{0, 1, 1}});
    EXPECT_FAILS_WITH(unnamed->checkEdgelist(), "\n  Error! Edgelist name is undefined .... exiting\n\n");
    Edgelist noNodes("E");
    EXPECT_FAILS_WITH(noNodes.checkEdgelist(), "  Input error! Edgelist::checkNodes()  Nodes are not loaded.\n\n");
    auto uneven = edgelist("E", 2, {{0, 1, 1}});
    uneven->df(2.0);
    EXPECT_FAILS_WITH(uneven->checkEdgelist(), "\nError! Wrong edge size. \n  Showing edges: (E)\n    idxin: {1} (size: 1)\n"
                        "   idxout: {0}\n       df: {1,2}\n");
    auto negative = edgelist("E", 2, {{0, 1, 1}, {1, -1, 1}});
    EXPECT_FAILS_WITH(negative->checkIdxs(), " \nInput error. Index to big! Should be less then 2\n"
                        "   idx_in = 18446744073709551615 at position 1.\n\n");
}

struct NormalizeCase {
    std::vector<double> values;
    double norm;
    std::vector<double> expected;
    double flownorm;
    bool flag;
};

TEST(Edgelist, NormalizeScalesLargestAbsoluteValue) {
    const std::vector<NormalizeCase> cases{
        {{1, -2}, 4, {2, -4}, 4, true},
        {{1, -2}, 0, {1, -2}, -1, false},
        {{1, -2}, -1, {1, -2}, -1, false},
        {{0, 0}, 3, {0, 0}, 3, false},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE("norm " + std::to_string(c.norm));
        Edgelist e("E");
        e.df(c.values);
        e.loaded_["flownorm"] = true;
        e.normalize(c.norm);
        EXPECT_EQ(e.df_, c.expected);
        EXPECT_EQ(e.df_source_, c.expected);
        EXPECT_EQ(e.flownorm_, c.flownorm);
        EXPECT_EQ(e.isLoaded("flownorm"), c.flag);
        EXPECT_EQ(e.info_.count("flownorm"), c.flag ? 1u : 0u);
    }
    Edgelist e("E");
    e.df(std::vector<double>{0.5});
    e.normalize(4);
    EXPECT_EQ(e.info_.at("flownorm"), "flow normalized to: 4");
}

TEST(Edgelist, LogFlowTakesLogarithmToBase) {
    struct Case {
        double base;
        std::vector<double> values, expected;
    };
    for (const Case& c : std::vector<Case>{{2, {8, 0.5}, {3, -1}}, {10, {100, 0.001}, {2, -3}}}) {
        Edgelist e("E");
        e.base_ = c.base;
        e.df(c.values);
        e.logFlow();
        ASSERT_EQ(e.df_.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(e.df_[i], c.expected[i], 1e-12);
        EXPECT_EQ(e.df_source_, e.df_);
    }
}

TEST(EdgelistErrors, LogFlowRefusesZero) {
    Edgelist e("E");
    e.df(std::vector<double>{1, 0});
    EXPECT_FAILS_WITH(e.logFlow(), " Can't take logarithm! Flow has zero values:\n   - flowvalues = [1,0]\n");
}

TEST(Edgelist, JoinAppendsArcsAndNames) {
    auto a = std::make_shared<Edgelist>("A");
    auto b = edgelist("B", 3, {{0, 1, 1}});
    auto c = edgelist("C", 3, {{2, 1, 5}});
    a->join(b);
    EXPECT_EQ(a->name_, "A+B");
    EXPECT_EQ(a->vnames_, b->vnames_);  // taken from the first list joined
    a->join(std::make_unique<Edgelist>(*c));
    EXPECT_EQ(a->name_, "A+B+C");
    EXPECT_EQ(a->Enum_, 2u);
    EXPECT_EQ(a->idxin_, (std::vector<int>{1, 1}));
    EXPECT_EQ(a->idxout_, (std::vector<int>{0, 2}));
    EXPECT_EQ(a->df_source_, (std::vector<double>{1, 5}));
    EXPECT_EQ(a->vnames_.size(), 3u);
}

TEST(EdgelistErrors, JoinRefusesUnnamedList) {
    auto unnamed = std::make_shared<Edgelist>("");
    auto valid = edgelist("B", 2, {{0, 1, 1}});
    EXPECT_FAILS_WITH(unnamed->join(valid), "\n Edgelist has no name\n");
}

TEST(Edgelist, ShowEdgelistReversesNegativeArcs) {
    auto e = edgelist("E", 2, {{0, 1, -2}, {1, 0, 0}});
    std::ostringstream printed;
    e->showEdgelist(printed, false, 0);
    const std::string out = printed.str();
    EXPECT_EQ(out,
              "  Showing edgelist: (E): \n"
              "    names: {0,1} (size: 2)\n"
              "    idxin: {0,0} (size: 2)\n"
              "   idxout: {1,1}\n"
              "       df: {2,0}\n"
              "\n");
    EXPECT_EQ(e->df_, (std::vector<double>{2, 0}));
    EXPECT_FALSE(e->flowHasNegativeValue());
}

TEST(Edgelist, MethodSetterKeepsTheFirstDescription) {
    Edgelist e("E");
    e.setAggmethod("sum");
    e.setAggmethod("average");
    EXPECT_EQ(e.aggmethod_, "average");
    EXPECT_EQ(e.info_.at("aggmethod"), "sum");  // the first text per key stays
    EXPECT_TRUE(e.isLoaded("aggmethod"));
    e.setAggmethod("");
    EXPECT_EQ(e.aggmethod_, "average");
    EXPECT_FALSE(e.isLoaded("aggmethod"));
}
