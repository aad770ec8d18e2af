#include "analyses/restriction.h"

#include <algorithm>

namespace {

// Positions, names and flow norms of the kept nodes, by node index.
void copyNodeTables(const Hierarchy& h, const std::vector<int>& nodes, Hierarchy& r) {
    r.levelStart_ = h.levelStart_;
    for (int node : nodes) {
        const std::string& pos = h.idx2pos_.at(node);
        if (r.idx2pos_.size() <= static_cast<std::size_t>(node)) {
            r.idx2pos_.resize(node + 1);
            r.idx2name_.resize(node + 1);
        }
        r.idx2pos_[node] = pos;
        r.idx2name_[node] = h.idx2name_.at(node);
        auto norm = h.fnorm_.find(node);
        if (norm != h.fnorm_.end() && norm->second > 0) {
            r.fnorm_[node] = norm->second;
            r.fnormPos_[pos] = norm->second;
        }
    }
}

// Levels of the kept nodes, their structure and names.
void copyLevels(const Hierarchy& h, std::vector<int> nodes, Hierarchy& r) {
    std::sort(nodes.begin(), nodes.end());
    std::set<int> levels;
    for (int node : nodes) {
        int level = h.idx2lev_.at(node);
        r.structure_.emplace(level, node);
        levels.insert(level);
    }
    r.levelsIdx_.assign(levels.begin(), levels.end());
    r.firstLevel_ = r.levelsIdx_.front();
    r.lastLevel_ = r.levelsIdx_.back();
    for (int level : levels) r.levelNames_[level] = h.getLevelName(level);
}

// Child links, level parents, weights and preferences of the kept nodes.
void copyLinks(const Hierarchy& h, const std::vector<int>& nodes, Hierarchy& r) {
    for (int node : nodes) {
        auto range = h.children_.equal_range(node);
        for (auto it = range.first; it != range.second; ++it) {
            r.children_.emplace(it->first, it->second);
            r.parents_.emplace(it->second, it->first);
        }
        auto weight = h.nodeWeights_.find(node);
        if (weight != h.nodeWeights_.end()) r.nodeWeights_[node] = weight->second;
        auto arcs = h.preferences_.find(node);
        if (arcs != h.preferences_.end()) r.preferences_.emplace(node, arcs->second);
    }
    for (int level : r.levelsIdx_) {
        std::set<int> parents;
        for (int node : r.getLevelNodes(level)) {
            auto range = r.parents_.equal_range(node);
            for (auto it = range.first; it != range.second; ++it) parents.insert(it->second);
        }
        if (!parents.empty()) r.levelParents_[level] = parents;
    }
}

}  // namespace

std::vector<int> restrictedNodes(const Hierarchy& h, int root) {
    std::vector<int> nodes{root};
    std::vector<bool> kept(h.nodesNumber_, false);
    kept[root] = true;
    std::vector<int> generation = nodes;
    while (!generation.empty()) {
        std::vector<int> next;
        for (int node : generation) {
            for (int child : h.nodeSuccessors(node)) {
                if (!kept[child]) {
                    kept[child] = true;
                    next.push_back(child);
                }
            }
        }
        std::sort(next.begin(), next.end());
        nodes.insert(nodes.end(), next.begin(), next.end());
        generation = next;
    }
    return nodes;
}

std::shared_ptr<Hierarchy> restrictHierarchy(const Hierarchy& h, const std::string& root) {
    const int rootNode = h.nodeIndex(root);
    auto r = std::make_shared<Hierarchy>(root);
    r->root_ = root;
    r->diagnose_ = h.diagnose_;
    r->name_ = h.name_ + "/[" + root + "]";
    if (!h.aggmethod_.empty()) r->aggmethod_ = h.aggmethod_;
    if (h.base_ > 0) r->base_ = h.base_;
    const std::vector<int> nodes = restrictedNodes(h, rootNode);
    copyNodeTables(h, nodes, *r);
    copyLevels(h, nodes, *r);
    copyLinks(h, nodes, *r);
    // The root is the only node of the restricted first level: it carries weight 1 wherever
    // it stands, as a loaded hierarchy's single top node does.
    r->nodeWeights_[rootNode] = 1;
    r->normalizeInitialWeights();
    return r;
}

void solveRestriction(const Hierarchy& h, const std::string& root, TopDownResult& result) {
    result.root = root;
    std::shared_ptr<Hierarchy> restricted = restrictHierarchy(h, root);
    solveTopDown(*restricted, result);
}
