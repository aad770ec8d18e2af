// Restriction of a hierarchy to a root node: a new hierarchy holding the root and
// everything below it, with the preferences, weights and flow norms of the full one.
// Node indexes, positions and level numbers stay those of the full hierarchy.
#include <algorithm>
#include <iostream>

#include "hierarchy/Hierarchy.h"

std::shared_ptr<Hierarchy> Hierarchy::restrictHierarchy(const std::string& root) {
    nodeIndex(root);
    auto h = std::make_shared<Hierarchy>(root);
    h->root_ = root;
    h->name_ = name_ + "/[" + root + "]";
    if (!aggmethod_.empty()) h->aggmethod_ = aggmethod_;
    if (base_ > 0) h->base_ = base_;
    h = restrictionNodes(h);
    h = restrictionMaps(h);
    h = restrictionLevels(h);
    h = restrictionChildren(h);
    h = restrictionLevelParents(h);
    h = restrictionNodeweight(h);
    h = restrictionInitialWeights(h);
    return restrictionPreferences(h);
}

// The root, then generation after generation of children, each generation in ascending
// node order (the full hierarchy's order within a level); a node reached twice is kept once.
std::shared_ptr<Hierarchy> Hierarchy::restrictionNodes(std::shared_ptr<Hierarchy> h) {
    std::vector<int> nodes{nodeIndex(h->root_)};
    std::vector<bool> kept(nodesNumber_, false);
    kept[nodes.front()] = true;
    std::vector<int> generation = nodes;
    while (!generation.empty()) {
        std::vector<int> next;
        for (int node : generation) {
            for (int child : nodeSuccessors(node)) {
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
    setRestrictedNodes(nodes);
    h->setRestrictedNodes(nodes);
    return h;
}

std::shared_ptr<Hierarchy> Hierarchy::restrictionMaps(std::shared_ptr<Hierarchy> h) {
    h->levelStart_ = levelStart_;
    for (int node : restrictedNodes_) {
        const std::string& pos = idx2pos_.at(node);
        if (h->idx2pos_.size() <= static_cast<std::size_t>(node)) {
            h->idx2pos_.resize(node + 1);
            h->idx2name_.resize(node + 1);
        }
        h->idx2pos_[node] = pos;
        h->idx2name_[node] = idx2name_.at(node);
        auto norm = fnorm_.find(node);
        if (norm != fnorm_.end() && norm->second > 0) {
            h->fnorm_[node] = norm->second;
            h->fnormPos_[pos] = norm->second;
        }
    }
    return h;
}

std::shared_ptr<Hierarchy> Hierarchy::restrictionLevels(std::shared_ptr<Hierarchy> h) {
    std::vector<int> byIndex = restrictedNodes_;
    std::sort(byIndex.begin(), byIndex.end());
    std::set<int> levels;
    for (int node : byIndex) {
        int level = idx2lev_.at(node);
        h->structure_.emplace(level, node);
        levels.insert(level);
    }
    h->levelsIdx_.assign(levels.begin(), levels.end());
    h->firstLevel_ = h->levelsIdx_.front();
    h->lastLevel_ = h->levelsIdx_.back();
    for (int level : levels) h->levelNames_[level] = getLevelName(level);
    h->setLastlevelNodesnames();
    h->setFirstlevelNodesnames();
    return h;
}

std::shared_ptr<Hierarchy> Hierarchy::restrictionChildren(std::shared_ptr<Hierarchy> h) {
    for (int node : restrictedNodes_) {
        auto range = children_.equal_range(node);
        for (auto it = range.first; it != range.second; ++it) {
            h->children_.emplace(it->first, it->second);
            h->parents_.emplace(it->second, it->first);
        }
    }
    return h;
}

std::shared_ptr<Hierarchy> Hierarchy::restrictionLevelParents(std::shared_ptr<Hierarchy> h) {
    for (int level : h->levelsIdx_) {
        std::set<int> parents;
        for (int node : h->getLevelNodes(level)) {
            auto range = h->parents_.equal_range(node);
            for (auto it = range.first; it != range.second; ++it) parents.insert(it->second);
        }
        if (!parents.empty()) h->levelParents_[level] = parents;
    }
    return h;
}

std::shared_ptr<Hierarchy> Hierarchy::restrictionNodeweight(std::shared_ptr<Hierarchy> h) {
    for (int node : restrictedNodes_) {
        auto weight = nodeWeights_.find(node);
        if (weight != nodeWeights_.end()) h->nodeWeights_[node] = weight->second;
    }
    return h;
}

// The root is the only node of the restricted first level: it carries weight 1 wherever
// it stands, as a loaded hierarchy's single top node does.
std::shared_ptr<Hierarchy> Hierarchy::restrictionInitialWeights(std::shared_ptr<Hierarchy> h) {
    h->nodeWeights_[nodeIndex(h->root_)] = 1;
    h->normalizeInitialWeights();
    return h;
}

std::shared_ptr<Hierarchy> Hierarchy::restrictionPreferences(std::shared_ptr<Hierarchy> h) {
    for (int node : restrictedNodes_) {
        auto arcs = preferences_.find(node);
        if (arcs != preferences_.end()) h->preferences_.emplace(node, arcs->second);
    }
    return h;
}
