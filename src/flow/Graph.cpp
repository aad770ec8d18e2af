#include "flow/Graph.h"

Graph::Graph(int nnum)
    : vcount_(nnum) {}

void Graph::addVertex(int v) {
    if (vertices_.insert(v).second) ++vcount_;
}

void Graph::addArc(int u, int h, int t) {
    treeArcs_.push_back(u);
    ends_.emplace_back(h, t);
}

void Graph::index() {
    for (; indexed_ < treeArcs_.size(); ++indexed_) {
        int u = treeArcs_[indexed_];
        auto [h, t] = ends_[indexed_];
        treeOut_[t].push_back(h);
        arcHead_[u] = h;
        arcTail_[u] = t;
        treeIn_[h].push_back(t);
        treeNbrs_[h].push_back(t);
        treeNbrs_[t].push_back(h);
    }
}
