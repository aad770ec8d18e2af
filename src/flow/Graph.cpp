/*
 * Records a tree's vertices and arcs cheaply as it grows, and turns the arcs into adjacency lists
 * only when asked.
 */
#include "flow/Graph.h"

#include <algorithm>

Graph::Graph(int nnum)
    : vcount_(nnum) {}

void Graph::addVertex(int v) {
    auto at = std::lower_bound(vertices_.begin(), vertices_.end(), v);
    if (at != vertices_.end() && *at == v) return;
    vertices_.insert(at, v);
    ++vcount_;
}

bool Graph::hasVertex(int v) const { return std::binary_search(vertices_.begin(), vertices_.end(), v); }

void Graph::addArc(int u, int h, int t) {
    treeArcs_.push_back(u);
    ends_.emplace_back(h, t);
}

void Graph::index() {
    // Resumes at indexed_, so a repeated call enters nothing twice and arcs added since the last
    // call are still picked up.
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
