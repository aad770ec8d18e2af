#include "analyses/restriction.h"

#include <algorithm>

#include "text/Failure.h"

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
        r.structure_.add(level, node);
        levels.insert(level);
    }
    r.structure_.sortKeys();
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
            r.children_.add(it->first, it->second);
            r.parents_.add(it->second, it->first);
        }
        auto weight = h.nodeWeights_.find(node);
        if (weight != h.nodeWeights_.end()) r.nodeWeights_[node] = weight->second;
        auto childLevel = h.leaveslevel_.find(node);
        if (childLevel != h.leaveslevel_.end()) {
            r.leaveslevel_.emplace(*childLevel);
            // The full level's positions, held by the restriction (its idx2pos_ has gaps).
            const int level = childLevel->second;
            auto positions = h.levelPositions_.find(level);
            if (positions != h.levelPositions_.end() && r.levelPositions_.count(level) == 0) {
                r.levelPositions_.emplace(level, positions->second ? positions->second
                                                                   : std::make_shared<const std::vector<std::string>>(
                                                                         h.arcNames(node).toVector()));
            }
        }
    }
    r.children_.sortKeys();
    r.parents_.sortKeys();
    for (int level : r.levelsIdx_) {
        std::set<int> parents;
        for (int node : r.getLevelNodes(level)) {
            auto range = r.parents_.equal_range(node);
            for (auto it = range.first; it != range.second; ++it) parents.insert(it->second);
        }
        if (!parents.empty()) r.levelParents_[level] = parents;
    }
}

// The parents' preferences on the kept nodes. With `leftOut` given, an arc with an end
// outside the restriction is left out and a warning naming the parent, the arc and the node
// is appended there; without, every arc is kept.
void copyPreferences(const Hierarchy& h, const std::vector<bool>& kept, Hierarchy& r,
                     std::vector<std::string>* leftOut) {
    for (const auto& [parent, childLevel] : r.leaveslevel_) {
        auto found = h.preferences_.find(parent);
        if (found == h.preferences_.end()) continue;
        Edgelist arcs = found->second;
        const Span<std::string> names = h.arcNames(parent);
        const int first = h.levelStart_.at(childLevel);
        std::vector<int> heads, tails;
        std::vector<double> values;
        for (std::size_t i = 0; i < arcs.idxin_.size(); ++i) {
            const int head = arcs.idxin_[i];
            const int tail = arcs.idxout_[i];
            const int outside = !kept[first + head] ? head : !kept[first + tail] ? tail : -1;
            if (outside < 0 || !leftOut) {
                heads.push_back(head);
                tails.push_back(tail);
                values.push_back(arcs.df_[i]);
            } else {
                leftOut->push_back("Warning! restriction " + r.root_ + ": parent " + h.idx2pos_.at(parent) + " (" +
                                    h.idx2name_.at(parent) + ") compares (" + names.at(head) + "," + names.at(tail) +
                                    "), and " + names.at(outside) + " (" + h.idx2name_.at(first + outside) +
                                    ") is outside the restriction: the arc is left out.\n");
            }
        }
        arcs.replaceArcs(std::move(heads), std::move(tails), std::move(values));
        r.preferences_.emplace(parent, std::move(arcs));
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

std::shared_ptr<Hierarchy> restrictHierarchy(const Hierarchy& h, const std::string& root,
                                             std::vector<std::string>* leftOut) {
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
    std::vector<bool> kept(h.nodesNumber_, false);
    for (int node : nodes) kept[node] = true;
    copyPreferences(h, kept, *r, leftOut);
    // The root is the only node of the restricted first level: it carries weight 1 wherever
    // it stands, as a loaded hierarchy's single top node does.
    r->nodeWeights_[rootNode] = 1;
    r->normalizeInitialWeights();
    return r;
}

void solveRestriction(const Hierarchy& h, const std::string& root, TopDownResult& result,
                      std::vector<std::string>* warnings) {
    result.root = root;
    const int node = h.nodeIndex(root);
    if (h.nodeSuccessors(node).empty()) {
        throw Failure("\n  Input error! Node " + root + " (" + h.idx2name_.at(node) +
                          ") has no children: a restriction to it has nothing to solve.\n",
                      Channel::out, root);
    }
    std::vector<std::string> leftOut;
    std::shared_ptr<Hierarchy> restricted = restrictHierarchy(h, root, &leftOut);
    if (warnings) warnings->insert(warnings->end(), leftOut.begin(), leftOut.end());
    solveTopDown(*restricted, result);
}
