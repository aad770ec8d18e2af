// Graph: the arcs of one spanning tree of a flow's component, stored as adjacency lists
// indexed by vertex and as arc -> head/tail maps. Tree derives from it and adds the root
// and the oriented arc lookup that cycles and potentials use.
#pragma once

#include <map>
#include <set>
#include <vector>

class Graph {
public:
    std::set<int> vertices_;                  // the vertices in the tree
    int vcount_ = 0;                          // starts at Nnum_, +1 per inserted vertex (unused)
    // Adjacency by vertex, holding only the tree's own vertices (a flow may have very many
    // small components, so a list for every vertex of the flow in every tree would not do).
    std::map<int, std::vector<int>> treeOut_;   // tail -> heads of its tree arcs
    std::map<int, std::vector<int>> treeIn_;    // head -> tails of its tree arcs
    std::map<int, std::vector<int>> treeNbrs_;  // vertex -> its tree neighbours
    std::map<int, int> arcHead_;              // tree arc -> head
    std::map<int, int> arcTail_;              // tree arc -> tail
    std::vector<int> treeArcs_;               // tree arcs in the order they were added

    // An empty tree of a flow with nnum vertices.
    explicit Graph(int nnum);
    virtual ~Graph() = default;

    // Inserts v into vertices_ (counted in vcount_).
    void addVertex(int v);
    // Records arc u from tail t to head h in the adjacency lists and arc maps.
    void addArc(int u, int h, int t);
};
