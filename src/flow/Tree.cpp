#include "flow/Tree.h"

#include <algorithm>

Tree::Tree(int root, int nnum) : Graph(nnum), root_(root) { addVertex(root); }

void Tree::addTreeArc(int u, int h, int t) {
    addVertex(hasVertex(h) ? t : h);
    addArc(u, h, t);
}

void Tree::indexEdges() {
    index();
    for (; indexedEdges_ < treeArcs_.size(); ++indexedEdges_) {
        int u = treeArcs_[indexedEdges_];
        auto [h, t] = ends_[indexedEdges_];
        edges_[{h, t}] = {u, true};
        edges_[{t, h}] = {u, false};
    }
}

bool Tree::makeX(int v, const std::vector<double>& values, std::map<int, double>& X,
                 std::map<int, bool>& visited) {
    indexEdges();
    // Each frame is (vertex, next position in its neighbour list), as the recursion would keep.
    std::vector<std::pair<int, std::size_t>> stack{{v, 0}};
    visited[v] = true;
    while (!stack.empty()) {
        auto& [x, next] = stack.back();
        if (next == treeNbrs_[x].size()) {
            stack.pop_back();
            continue;
        }
        int w = treeNbrs_[x][next++];
        if (visited[w]) continue;
        const auto& [u, forward] = edges_[{x, w}];
        X[w] = forward ? X[x] - values[u] : values[u] + X[x];
        visited[w] = true;
        stack.emplace_back(w, 0);
    }
    return false;
}

void Tree::indexParents() {
    if (indexedArcs_ == treeArcs_.size() && !depth_.empty()) return;
    parent_.clear();
    depth_.clear();
    depth_[root_] = 0;
    parent_[root_] = root_;
    // Tree arcs are stored in attachment order, so one end of each is already indexed.
    for (auto [h, t] : ends_) {
        int up = depth_.count(h) ? h : t;
        int child = up == h ? t : h;
        parent_[child] = up;
        depth_[child] = depth_[up] + 1;
    }
    indexedArcs_ = treeArcs_.size();
}

std::vector<int> Tree::path(int from, int to) {
    indexParents();
    std::vector<int> front{from};  // from upwards
    std::vector<int> back{to};     // to upwards
    int a = from;
    int b = to;
    while (depth_[a] > depth_[b]) front.push_back(a = parent_[a]);
    while (depth_[b] > depth_[a]) back.push_back(b = parent_[b]);
    while (a != b) {
        front.push_back(a = parent_[a]);
        back.push_back(b = parent_[b]);
    }
    back.pop_back();  // the meeting vertex is already the last of `front`
    front.insert(front.end(), back.rbegin(), back.rend());
    return front;
}
