#include "flow/Bridges.h"

#include <algorithm>

namespace {

// A vertex's parent in the spanning forest (-1: a root, -2: not reached yet) and its place
// in the forest's preorder: the two that the passes over the edges read of a neighbour,
// side by side so that one cache miss brings both.
struct Place {
    int parent = -2;
    int pre = 0;
};

// How far ahead the passes over the edges ask for a neighbour's place: in a large graph each
// is a cache miss, and the edges are read one after another.
constexpr std::size_t kAhead = 16;

// The vertices of each component of `graph` in breadth-first order from its smallest vertex,
// one component after another, each with its parent in `places`; `starts` gets the place
// in `order` where each component begins (and the end).
void breadthFirst(const EdgeGraph& graph, std::vector<Place>& places, std::vector<int>& order,
                  std::vector<std::size_t>& starts) {
    const int n = graph.vertexCount();
    const int* const adjacency = n > 0 ? graph.neighboursBegin(0) : nullptr;
    const std::size_t ends = n > 0 ? static_cast<std::size_t>(graph.neighboursEnd(n - 1) - adjacency) : 0;
    for (int root = 0; root < n; ++root) {
        if (places[static_cast<std::size_t>(root)].parent != -2) continue;
        starts.push_back(order.size());
        places[static_cast<std::size_t>(root)].parent = -1;
        order.push_back(root);
        for (std::size_t i = starts.back(); i < order.size(); ++i) {
            const int v = order[i];
            if (i + 1 < order.size()) __builtin_prefetch(graph.neighboursBegin(order[i + 1]));
            const auto from = static_cast<std::size_t>(graph.neighboursBegin(v) - adjacency);
            const auto to = static_cast<std::size_t>(graph.neighboursEnd(v) - adjacency);
            for (std::size_t e = from; e < to; ++e) {
                if (e + kAhead < ends) __builtin_prefetch(&places[static_cast<std::size_t>(adjacency[e + kAhead])]);
                Place& place = places[static_cast<std::size_t>(adjacency[e])];
                if (place.parent != -2) continue;
                place.parent = v;
                order.push_back(adjacency[e]);
            }
        }
    }
    starts.push_back(order.size());
}

}  // namespace

// Tarjan's test on any spanning forest numbered in preorder: the tree edge above c is a
// bridge when no edge outside the forest leaves c's subtree, that is when the lowest and
// highest preorder places that the subtree's other edges reach lie within the subtree's own.
// Breadth-first, so that the edges are read in runs whose neighbours can be asked for ahead
// (a depth-first search waits on each step down for the next vertex's edges).
Bridges::Bridges(const EdgeGraph& graph) {
    const int n = graph.vertexCount();
    const auto count = static_cast<std::size_t>(n);
    std::vector<Place> places(count);
    std::vector<int> breadth;
    breadth.reserve(count);
    std::vector<std::size_t> starts;
    breadthFirst(graph, places, breadth, starts);
    // Subtree sizes, children before parents; then preorder places, parents before children,
    // each child taking the next run of its parent's.
    std::vector<int> size(count, 1);
    for (std::size_t i = count; i-- > 0;) {
        const int parent = places[static_cast<std::size_t>(breadth[i])].parent;
        if (parent >= 0) size[static_cast<std::size_t>(parent)] += size[static_cast<std::size_t>(breadth[i])];
    }
    std::vector<int> next(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::size_t>(breadth[i]);
        const int parent = places[v].parent;
        places[v].pre = parent < 0 ? static_cast<int>(i) : next[static_cast<std::size_t>(parent)];
        if (parent >= 0) next[static_cast<std::size_t>(parent)] += size[v];
        next[v] = places[v].pre + 1;
    }
    next = std::vector<int>();
    // The lowest and highest places each vertex's edges outside the forest reach (every edge
    // to its parent or a child is the tree edge or parallel to it).
    std::vector<std::pair<int, int>> reach(count);
    const int* const adjacency = n > 0 ? graph.neighboursBegin(0) : nullptr;
    const std::size_t ends = n > 0 ? static_cast<std::size_t>(graph.neighboursEnd(n - 1) - adjacency) : 0;
    for (int v = 0; v < n; ++v) {
        const Place here = places[static_cast<std::size_t>(v)];
        std::pair<int, int> span{here.pre, here.pre};
        const auto from = static_cast<std::size_t>(graph.neighboursBegin(v) - adjacency);
        const auto to = static_cast<std::size_t>(graph.neighboursEnd(v) - adjacency);
        for (std::size_t e = from; e < to; ++e) {
            if (e + kAhead < ends) __builtin_prefetch(&places[static_cast<std::size_t>(adjacency[e + kAhead])]);
            const int w = adjacency[e];
            const Place there = places[static_cast<std::size_t>(w)];
            if (there.parent == v || here.parent == w) continue;
            span.first = std::min(span.first, there.pre);
            span.second = std::max(span.second, there.pre);
        }
        reach[static_cast<std::size_t>(v)] = span;
    }
    // Up the forest, children before parents: each subtree's reach, and the test.
    for (std::size_t c = 0; c + 1 < starts.size(); ++c) {
        const int root = breadth[starts[c]];
        const std::size_t component = starts[c + 1] - starts[c];
        for (std::size_t i = starts[c + 1]; i-- > starts[c] + 1;) {
            const auto v = static_cast<std::size_t>(breadth[i]);
            const auto parent = static_cast<std::size_t>(places[v].parent);
            const std::pair<int, int> span = reach[v];
            if (span.first >= places[v].pre && span.second < places[v].pre + size[v]) {
                bridges_.push_back({static_cast<int>(parent), static_cast<int>(v), static_cast<std::size_t>(size[v]),
                                    component, root});
            }
            reach[parent].first = std::min(reach[parent].first, span.first);
            reach[parent].second = std::max(reach[parent].second, span.second);
        }
    }
    pre_.resize(count);
    order_.resize(count);
    for (std::size_t v = 0; v < count; ++v) {
        pre_[v] = places[v].pre;
        order_[static_cast<std::size_t>(places[v].pre)] = static_cast<int>(v);
    }
}

std::vector<int> Bridges::side(const Bridge& bridge, bool childSide, std::size_t k) const {
    std::vector<int> out;
    const auto from = static_cast<std::size_t>(pre_[static_cast<std::size_t>(bridge.child)]);
    if (childSide) {
        for (std::size_t i = from; i < from + bridge.childSide && out.size() < k; ++i) out.push_back(order_[i]);
        return out;
    }
    const auto start = static_cast<std::size_t>(pre_[static_cast<std::size_t>(bridge.root)]);
    for (std::size_t i = start; i < start + bridge.component && out.size() < k; ++i) {
        if (i == from) i += bridge.childSide;
        if (i < start + bridge.component) out.push_back(order_[i]);
    }
    return out;
}
