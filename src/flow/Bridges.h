// Bridges: the edges of an undirected graph whose removal splits a component, with the sizes
// of the two sides, found on a breadth-first spanning forest in a few passes over the edges
// (no recursion, so a path of a million vertices is searched as any graph). Parallel edges
// count as one edge: two rows on the same pair are one connection, and a bridge may be made
// of several of them. For the warnings of a table of comparisons (analyses/tableWarnings),
// which needs nothing but the pairs of its rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// An undirected multigraph on vertices 0 .. n-1 as compressed adjacency lists: the
// neighbours of v are neighbours_[start_[v] .. start_[v + 1]), one entry per edge, in edge order.
class EdgeGraph {
public:
    // The graph of `m` edges, `edge(i)` giving the ends (a, b) of edge i, a != b, both in
    // 0 .. n-1. Two passes over the edges; 4 bytes per edge end and 8 per vertex.
    template <class EdgeAt>
    EdgeGraph(int n, std::size_t m, const EdgeAt& edge);

    int vertexCount() const { return static_cast<int>(start_.size()) - 1; }
    // The edges at v, parallel ones counted one by one.
    std::size_t degree(int v) const { return start_[index(v) + 1] - start_[index(v)]; }
    const int* neighboursBegin(int v) const { return neighbours_.data() + start_[index(v)]; }
    const int* neighboursEnd(int v) const { return neighbours_.data() + start_[index(v) + 1]; }

private:
    static std::size_t index(int v) { return static_cast<std::size_t>(v); }

    std::vector<std::size_t> start_;  // n + 1 offsets
    std::vector<int> neighbours_;     // 2m entries
};

// The bridges of an EdgeGraph and the forest's preorder that tells their sides apart.
class Bridges {
public:
    // A bridge as an edge of the spanning forest: `child` hangs from `parent` by it, so the
    // child's side is the child's subtree.
    struct Bridge {
        int parent = 0;
        int child = 0;
        std::size_t childSide = 0;       // vertices on the child's side
        std::size_t component = 0;       // vertices of the component it splits
        int root = 0;                    // the root of that component's tree (its smallest vertex)
    };

    // A breadth-first spanning forest from each vertex not reached yet, in vertex order, the
    // neighbours taken in edge order; then one pass over the edges and two up the forest.
    // O(n + m) time, about 40 bytes per vertex while it runs. The parallel edges of a bridge
    // are not counted here: a caller that needs them counts them where it reads the edges.
    explicit Bridges(const EdgeGraph& graph);

    // Component by component, children deeper in the forest first.
    const std::vector<Bridge>& list() const { return bridges_; }
    // Up to `k` vertices of the side of `bridge` that holds its child (or, with `childSide`
    // false, its parent), in the forest's preorder. O(k): the child's subtree is one run of it.
    std::vector<int> side(const Bridge& bridge, bool childSide, std::size_t k) const;

private:
    std::vector<int> order_;     // the vertices in the forest's preorder, component by component
    std::vector<int> pre_;       // each vertex's place in order_
    std::vector<Bridge> bridges_;
};

template <class EdgeAt>
EdgeGraph::EdgeGraph(int n, std::size_t m, const EdgeAt& edge) : start_(index(n) + 1, 0), neighbours_(2 * m) {
    for (std::size_t i = 0; i < m; ++i) {
        const std::pair<int, int> ends = edge(i);
        ++start_[index(ends.first) + 1];
        ++start_[index(ends.second) + 1];
    }
    for (std::size_t v = 0; v < index(n); ++v) start_[v + 1] += start_[v];
    std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < m; ++i) {
        const std::pair<int, int> ends = edge(i);
        neighbours_[next[index(ends.first)]++] = ends.second;
        neighbours_[next[index(ends.second)]++] = ends.first;
    }
}
