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
    std::vector<std::vector<int>> treeOut_;   // tail -> heads of its tree arcs (Nnum_ + 1 lists)
    std::vector<std::vector<int>> treeIn_;    // head -> tails of its tree arcs
    std::vector<std::vector<int>> treeNbrs_;  // vertex -> its tree neighbours
    std::map<int, int> arcHead_;              // tree arc -> head
    std::map<int, int> arcTail_;              // tree arc -> tail
    std::vector<int> treeArcs_;               // tree arcs in the order they were added

    // Empty adjacency lists for the vertices 0 .. nnum.
    explicit Graph(int nnum);
    virtual ~Graph() = default;

    // Inserts v into vertices_ (counted in vcount_).
    void addVertex(int v);
    // Records arc u from tail t to head h in the adjacency lists and arc maps.
    void addArc(int u, int h, int t);
};
