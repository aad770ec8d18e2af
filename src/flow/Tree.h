// Tree: the spanning tree of one connected component of a flow, grown by
// Flow::setSpanningTree from its root. It spreads potentials along its arcs (makeX) and
// gives the tree path between two of its vertices, from which basic cycles are built.
#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "flow/Graph.h"

class Tree : public Graph {
public:
    int root_;
    // Tree arc u with head h and tail t: (h, t) -> (u, true) and (t, h) -> (u, false); the
    // flag tells whether the step from the key's second vertex to its first follows u.
    // Filled by indexEdges().
    std::map<std::pair<int, int>, std::pair<int, bool>> edges_;

    // A tree holding only `root`, with adjacency lists for the vertices 0 .. nnum.
    Tree(int root, int nnum);
    ~Tree() override = default;

    // Attaches a vertex through tree arc u (tail t, head h); one end must be in the tree.
    void addTreeArc(int u, int h, int t);
    // index(), then brings edges_ up to date with the arcs added so far.
    void indexEdges();

    // Depth-first from v over unvisited tree neighbours (in treeNbrs_ order), setting
    // X(w) from X(v) and the arc values so that X(head) - X(tail) = values[arc]. Uses an
    // explicit stack, so a long path does not exhaust the call stack. Returns false.
    bool makeX(int v, const std::vector<double>& values, std::map<int, double>& X,
               std::map<int, bool>& visited);

    // The vertices of the tree path from `from` to `to`, both included.
    std::vector<int> path(int from, int to);

private:
    // Parent and depth of every vertex, derived from treeArcs_; rebuilt when arcs are added.
    void indexParents();
    std::map<int, int> parent_;
    std::map<int, int> depth_;
    std::size_t indexedArcs_ = 0;
    std::size_t indexedEdges_ = 0;  // arcs already entered in edges_
};
