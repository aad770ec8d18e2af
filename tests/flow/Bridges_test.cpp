// The bridges of a multigraph (flow/Bridges) against a brute force on random small graphs:
// an edge is a bridge when removing it, with every edge parallel to it, leaves more
// components; its child's side is then the child's component, of the size the search says.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "flow/Bridges.h"

namespace {

using Edge = std::pair<int, int>;

Edge ordered(int a, int b) { return a < b ? Edge{a, b} : Edge{b, a}; }

EdgeGraph graphOf(int n, const std::vector<Edge>& edges) {
    return EdgeGraph(n, edges.size(), [&edges](std::size_t i) { return edges[i]; });
}

// The component of every vertex (its smallest vertex) without the edges on `cut` (either way).
std::vector<int> componentsWithout(int n, const std::vector<Edge>& edges, Edge cut) {
    std::vector<int> parent(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&parent](int v) {
        while (parent[static_cast<std::size_t>(v)] != v) v = parent[static_cast<std::size_t>(v)];
        return v;
    };
    for (const auto& [a, b] : edges) {
        if (ordered(a, b) == ordered(cut.first, cut.second)) continue;
        const int ra = find(a);
        const int rb = find(b);
        parent[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
    }
    std::vector<int> root(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) root[static_cast<std::size_t>(v)] = find(v);
    return root;
}

std::size_t countOf(const std::vector<int>& labels, int label) {
    return static_cast<std::size_t>(std::count(labels.begin(), labels.end(), label));
}

}  // namespace

TEST(Bridges, AgreeWithRemovingEachPairOnRandomMultigraphs) {
    std::mt19937 rng(20270102);
    for (int trial = 0; trial < 400; ++trial) {
        const int n = std::uniform_int_distribution<int>(2, 12)(rng);
        const int m = std::uniform_int_distribution<int>(1, 2 * n)(rng);
        std::uniform_int_distribution<int> vertex(0, n - 1);
        std::vector<Edge> edges;
        while (static_cast<int>(edges.size()) < m) {
            const int a = vertex(rng);
            const int b = vertex(rng);
            if (a != b) edges.emplace_back(a, b);
        }
        const std::vector<int> whole = componentsWithout(n, edges, {-1, -1});
        std::set<Edge> expected;  // bridge pairs (low, high)
        const std::size_t parts = std::set<int>(whole.begin(), whole.end()).size();
        for (const Edge& e : edges) {
            const Edge pair = ordered(e.first, e.second);
            const std::vector<int> cut = componentsWithout(n, edges, pair);
            if (std::set<int>(cut.begin(), cut.end()).size() > parts) expected.insert(pair);
        }

        const Bridges bridges(graphOf(n, edges));
        std::set<Edge> found;
        for (const Bridges::Bridge& b : bridges.list()) {
            EXPECT_TRUE(found.insert(ordered(b.parent, b.child)).second) << trial;
            const std::vector<int> cut = componentsWithout(n, edges, {b.parent, b.child});
            const int childPart = cut[static_cast<std::size_t>(b.child)];
            EXPECT_EQ(b.childSide, countOf(cut, childPart)) << trial;
            EXPECT_EQ(b.component, countOf(whole, whole[static_cast<std::size_t>(b.child)])) << trial;
            // Each side lists vertices of its own part only, as many as asked for or it has.
            for (const bool childSide : {true, false}) {
                const std::vector<int> side = bridges.side(b, childSide, 3);
                const std::size_t size = childSide ? b.childSide : b.component - b.childSide;
                EXPECT_EQ(side.size(), std::min<std::size_t>(3, size)) << trial;
                for (const int v : side) EXPECT_EQ(cut[static_cast<std::size_t>(v)] == childPart, childSide) << trial;
                EXPECT_EQ(std::set<int>(side.begin(), side.end()).size(), side.size()) << trial;
            }
        }
        EXPECT_EQ(found, expected) << "trial " << trial;
    }
}

// A path of a million vertices: every edge a bridge, found without recursion.
TEST(Bridges, LongPathNeedsNoRecursion) {
    const int n = 1000000;
    const EdgeGraph graph(n, static_cast<std::size_t>(n - 1), [](std::size_t i) {
        return Edge{static_cast<int>(i), static_cast<int>(i) + 1};
    });
    const Bridges bridges(graph);
    ASSERT_EQ(bridges.list().size(), static_cast<std::size_t>(n - 1));
    EXPECT_EQ(graph.degree(0), 1u);
    EXPECT_EQ(graph.degree(n / 2), 2u);
    // The first bridge finished is the last edge of the path: its child's side is one vertex.
    EXPECT_EQ(bridges.list().front().childSide, 1u);
    EXPECT_EQ(bridges.list().back().childSide, static_cast<std::size_t>(n - 1));
}
