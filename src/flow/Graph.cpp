#include "flow/Graph.h"

Graph::Graph(int nnum)
    : vcount_(nnum) {}

void Graph::addVertex(int v) {
    if (vertices_.insert(v).second) ++vcount_;
}

void Graph::addArc(int u, int h, int t) {
    treeOut_[t].push_back(h);
    arcHead_[u] = h;
    arcTail_[u] = t;
    treeArcs_.push_back(u);
    treeIn_[h].push_back(t);
    treeNbrs_[h].push_back(t);
    treeNbrs_[t].push_back(h);
}
