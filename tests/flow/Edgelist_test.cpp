/*
 * Exercises Edgelist, which holds arcs as parallel arrays of tails, heads and values, through
 * editing, merging, joining, checking and printing. An Arc is written {tail, head, value}, whereas
 * an Arcs literal gives the tails, then the heads, then the values. Merging takes two calls:
 * setAggregation() picks the method and aggregate() then rewrites the stored arcs in place.
 * normalizedValues() and showEdgelist() leave the stored values as they are, and their tests
 * assert that too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "flow/Edgelist.h"
#include "flow/flow_testing.h"

namespace {

// The vertices are named by their index ("0", "1", ...), so an expected text can be read straight
// from the arcs.
std::shared_ptr<Edgelist> edgelist(const std::string& name, int vertices, const std::vector<Arc>& arcs) {
    auto e = std::make_shared<Edgelist>(name, vertices, arcsOf(arcs));
    e->setVertexNames(indexNames(vertices));
    return e;
}

}  // namespace

// The count given to the constructor stands on its own: setting three names on a list of four
// vertices leaves it at 4.
TEST(Edgelist, VertexNamesLeaveTheCount) {
    Edgelist e("E", 4);
    EXPECT_EQ(e.vertexCount(), 4u);
    EXPECT_TRUE(e.vertexNames().empty());
    e.setVertexNames({"x", "y", "z"});
    EXPECT_EQ(e.vertexCount(), 4u);
    EXPECT_EQ(e.vertexNames(), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(Edgelist, ScalingAndDroppingTheArcsAtAVertex) {
    // Read by columns, the arcs are 1->0 with 1, 2->1 with 2 and 0->2 with 3.
    Edgelist e("E", 3, Arcs{{1, 2, 0}, {0, 1, 2}, {1, 2, 3}});
    EXPECT_EQ(e.arcCount(), 3u);
    e.multiply(2);
    EXPECT_EQ(e.arcs().values, (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(e.arcs().heads, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(e.arcs().tails, (std::vector<int>{1, 2, 0}));
    // An arc goes when the vertex is either of its ends: 1->0 has it as tail and 2->1 as head, so
    // only 0->2 with the doubled value 6 is left.
    e.dropArcsAtVertex(1);
    EXPECT_EQ(e.arcs().heads, (std::vector<int>{2}));
    EXPECT_EQ(e.arcs().values, (std::vector<double>{6}));
}

// The heads, tails and values are the expected arrays in stored order, so a case fixes the order
// of the merged arcs as well as their content.
struct AggregateCase {
    std::string method;
    std::vector<Arc> arcs;
    std::vector<int> heads, tails;
    std::vector<double> values;
};

// A merged arc has the lower index as its head, and the arcs come out by head, then tail. An arc
// pointing the other way counts negative: for the opposite pair the sum is 3 - 2 = 1 on 1->0, and
// the average 1 / 2 = 0.5. In the mixed list 1->2 with 4 becomes 2->1 with -4. Under "undef" the
// arcs stay as given.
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
        e->setAggregation(c.method);
        e->aggregate();
        EXPECT_EQ(e->arcs().heads, c.heads);
        EXPECT_EQ(e->arcs().tails, c.tails);
        EXPECT_EQ(e->arcs().values, c.values);
        EXPECT_EQ(e->arcCount(), c.heads.size());
    }
}

// Vertex indexes far apart (or negative) take the comparison sort instead of the counting
// passes: both must merge in the same pair order and add in the same arc order.
TEST(Edgelist, AggregateGivesTheSameForSmallAndFarApartIndexes) {
    // The fixed seed repeats the same arcs in each run. Eight vertices form only 28 pairs, so 200
    // arcs put several on some pairs, where the order of the additions can change the last bits of
    // a sum.
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> vertex(0, 7);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<Arc> arcs;
    while (arcs.size() < 200) {
        int t = vertex(rng), h = vertex(rng);
        // Loops are thrown away and drawn again, so the list still ends with exactly 200 arcs.
        if (t != h) arcs.push_back({t, h, value(rng)});
    }
    // The first offset gives large indexes, the second negative ones (-50 to -43); shifting both
    // ends alike keeps the relative order of the vertices.
    for (int offset : {1000000, -50}) {
        std::vector<Arc> shifted = arcs;
        for (Arc& a : shifted) {
            a.tail += offset;
            a.head += offset;
        }
        auto near = edgelist("E", 8, arcs);
        auto far = edgelist("E", 8, shifted);
        near->setAggregation("sum");
        far->setAggregation("sum");
        near->aggregate();
        far->aggregate();
        // The loop below indexes both lists by the count of one, so a difference has to end the
        // test here.
        ASSERT_EQ(far->arcCount(), near->arcCount());
        for (std::size_t i = 0; i < near->arcCount(); ++i) {
            EXPECT_EQ(far->arcs().heads[i] - offset, near->arcs().heads[i]);
            EXPECT_EQ(far->arcs().tails[i] - offset, near->arcs().tails[i]);
        }
        EXPECT_EQ(far->arcs().values, near->arcs().values);  // bit for bit: the same additions in the same order
    }
}

// The setter accepts an unknown name without complaint; the method is checked only when
// aggregate() runs.
TEST(EdgelistErrors, AggregateRefusesUnknownMethod) {
    auto e = edgelist("E", 2, {{0, 1, 1}});
    e->setAggregation("max");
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
    // One tail, one head and two values. The message prints the heads as idxin and the tails as
    // idxout.
    auto uneven = std::make_shared<Edgelist>("E", 2, Arcs{{0}, {1}, {1, 2}});
    uneven->setVertexNames(indexNames(2));
    EXPECT_FAILS_WITH(uneven->checkEdgelist(), "\nError! Wrong edge size. \n  Showing edges: (E)\n    idxin: {1} (size: 1)\n"
                        "   idxout: {0}\n       df: {1,2}\n");
}

// The values are multiplied by norm / max|value|: for {1, -2} and norm 4 the factor is 4 / 2 = 2,
// which gives {2, -4}. Signs survive, and a list of zeros or an empty one comes back unchanged
// instead of dividing by zero.
TEST(Edgelist, NormalizedValuesScaleTheLargestAbsoluteValue) {
    struct Case {
        std::vector<double> values;
        double norm;
        std::vector<double> expected;
    };
    const std::vector<Case> cases{
        {{1, -2}, 4, {2, -4}},
        {{0.5}, 4, {4}},
        {{0, 0}, 3, {0, 0}},
        {{}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("norm " + std::to_string(c.norm));
        Arcs arcs;
        for (double f : c.values) arcs.push(0, 1, f);
        const Edgelist e("E", 2, std::move(arcs));
        EXPECT_EQ(e.normalizedValues(c.norm), c.expected);
        EXPECT_EQ(e.arcs().values, c.values);  // the list itself stays as it is
    }
}

// Joining extends the receiver: names are chained with "+" and arcs are appended in the order of
// the calls.
TEST(Edgelist, JoinAppendsArcsAndNames) {
    auto a = std::make_shared<Edgelist>("A");
    auto b = edgelist("B", 3, {{0, 1, 1}});
    auto c = edgelist("C", 3, {{2, 1, 5}});
    a->join(*b);
    EXPECT_EQ(a->name(), "A+B");
    EXPECT_EQ(a->vertexNames(), b->vertexNames());  // taken from the first list joined
    a->join(*c);
    EXPECT_EQ(a->name(), "A+B+C");
    EXPECT_EQ(a->arcCount(), 2u);
    EXPECT_EQ(a->arcs().heads, (std::vector<int>{1, 1}));
    EXPECT_EQ(a->arcs().tails, (std::vector<int>{0, 2}));
    EXPECT_EQ(a->arcs().values, (std::vector<double>{1, 5}));
    // The second list joined brings three vertex names as well, but they are not appended: still
    // 3, not 6.
    EXPECT_EQ(a->vertexNames().size(), 3u);
}

TEST(EdgelistErrors, JoinRefusesUnnamedList) {
    auto unnamed = std::make_shared<Edgelist>("");
    auto valid = edgelist("B", 2, {{0, 1, 1}});
    EXPECT_FAILS_WITH(unnamed->join(*valid), "\n Edgelist has no name\n");
}

// A negative arc is printed turned round with its sign removed: 0->1 with -2 shows as head 0, tail
// 1, value 2. The zero arc 1->0 keeps its direction, so both columns repeat one vertex.
TEST(Edgelist, ShowEdgelistReversesNegativeArcs) {
    auto e = edgelist("E", 2, {{0, 1, -2}, {1, 0, 0}});
    std::ostringstream printed;
    e->showEdgelist(printed, 0);
    const std::string out = printed.str();
    EXPECT_EQ(out,
              "  Showing edgelist: (E): \n"
              "    names: {0,1} (size: 2)\n"
              "    idxin: {0,0} (size: 2)\n"
              "   idxout: {1,1}\n"
              "       df: {2,0}\n"
              "\n");
    EXPECT_EQ(e->arcs().values, (std::vector<double>{-2, 0}));  // the list itself is not turned
    Edgelist counted("C", 0);
    std::ostringstream empty;
    counted.showEdgelist(empty, 0);
    EXPECT_EQ(empty.str(), "  Showing edgelist: (C): \n    edges: {}\n\n");
}

// A new list starts with "undef", and a later call of the setter replaces the method of an earlier
// one.
TEST(Edgelist, AggregationSetterKeepsTheMethodOnEmpty) {
    Edgelist e("E");
    EXPECT_EQ(e.aggregation(), "undef");
    e.setAggregation("sum");
    e.setAggregation("average");
    EXPECT_EQ(e.aggregation(), "average");
    e.setAggregation("");
    EXPECT_EQ(e.aggregation(), "average");
}
