// Graph: the arcs of one spanning tree of a flow's component. The tree arcs and vertices
// are kept as they are added; the adjacency lists and the arc -> head/tail maps are built
// from them by index(), on first use: only the cycle reports, the cycle solver and the
// tree walks read them, and building them for every tree of a large flow costs more than
// solving it. Tree derives from it and adds the root and the oriented arc lookup.
#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

class Graph {
public:
    std::vector<int> vertices_;               // the vertices in the tree, ascending
    int vcount_ = 0;                          // starts at Nnum_, +1 per inserted vertex (unused)
    std::vector<int> treeArcs_;               // tree arcs in the order they were added
    // Filled by index(). Adjacency by vertex, holding only the tree's own vertices (a flow
    // may have very many small components, so a list for every vertex of the flow in every
    // tree would not do).
    std::map<int, std::vector<int>> treeOut_;   // tail -> heads of its tree arcs
    std::map<int, std::vector<int>> treeIn_;    // head -> tails of its tree arcs
    std::map<int, std::vector<int>> treeNbrs_;  // vertex -> its tree neighbours
    std::map<int, int> arcHead_;              // tree arc -> head
    std::map<int, int> arcTail_;              // tree arc -> tail

    // An empty tree of a flow with nnum vertices.
    explicit Graph(int nnum);
    virtual ~Graph() = default;

    // Inserts v into vertices_ in its place (counted in vcount_).
    void addVertex(int v);
    bool hasVertex(int v) const;
    // Records arc u from tail t to head h.
    void addArc(int u, int h, int t);
    // Brings the adjacency lists and arc maps up to date with the arcs added so far.
    void index();

protected:
    std::vector<std::pair<int, int>> ends_;   // (head, tail) of each entry of treeArcs_
    std::size_t indexed_ = 0;                 // arcs already entered by index()
};
