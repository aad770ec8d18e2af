// Restriction of a hierarchy to a root node: a new hierarchy holding the root and everything
// below it, with the preferences, weights and flow norms of the full one. Node indexes,
// positions and level numbers stay those of the full hierarchy, so that its position
// lookups (levelStart_) keep working; the nodes outside the restriction have no position.
#include <algorithm>

#include "hierarchy/Hierarchy.h"

std::vector<int> Hierarchy::nodesBelow(int root) const {
    std::vector<int> nodes{root};
    std::vector<bool> kept(static_cast<std::size_t>(nodeCount_), false);
    kept[static_cast<std::size_t>(root)] = true;
    std::vector<int> generation = nodes;
    while (!generation.empty()) {
        std::vector<int> next;
        for (int node : generation) {
            const auto [first, last] = children_.equal_range(node);
            for (auto link = first; link != last; ++link) {
                if (!kept[static_cast<std::size_t>(link->second)]) {
                    kept[static_cast<std::size_t>(link->second)] = true;
                    next.push_back(link->second);
                }
            }
        }
        std::sort(next.begin(), next.end());
        nodes.insert(nodes.end(), next.begin(), next.end());
        generation = std::move(next);
    }
    return nodes;
}

std::shared_ptr<Hierarchy> Hierarchy::restrictedTo(const Hierarchy& h, const std::string& root,
                                                   std::vector<std::string>* leftOut) {
    const int rootNode = h.nodeIndex(root);
    auto r = std::make_shared<Hierarchy>(root);
    r->root_ = root;
    r->name_ = h.name_ + "/[" + root + "]";
    r->htype_ = h.htype_;
    if (!h.aggregation_.empty()) r->aggregation_ = h.aggregation_;
    if (h.base_ > 0) r->base_ = h.base_;
    const std::vector<int> nodes = h.nodesBelow(rootNode);
    r->copyNodeTables(h, nodes);
    r->copyLevels(h, nodes);
    r->copyLinks(h, nodes);
    std::vector<bool> kept(static_cast<std::size_t>(h.nodeCount_), false);
    for (int node : nodes) kept[static_cast<std::size_t>(node)] = true;
    r->copyPreferences(h, kept, leftOut);
    // The root is the only node of the restricted first level: it carries weight 1 wherever
    // it stands, as a loaded hierarchy's single top node does.
    r->nodeWeights_[rootNode] = 1;
    r->normalizeInitialWeights();
    return r;
}

// Positions, names, levels and flow norms of the kept nodes, by node index.
void Hierarchy::copyNodeTables(const Hierarchy& h, const std::vector<int>& nodes) {
    nodeCount_ = h.nodeCount_;
    levelCount_ = h.levelCount_;
    levelStart_ = h.levelStart_;
    const std::size_t count = static_cast<std::size_t>(nodeCount_);
    idx2pos_.resize(count);
    idx2name_.resize(count);
    idx2lev_.assign(count, 0);
    for (int node : nodes) {
        const std::size_t k = static_cast<std::size_t>(node);
        idx2pos_[k] = h.idx2pos_.at(k);
        idx2name_[k] = h.idx2name_.at(k);
        idx2lev_[k] = h.idx2lev_.at(k);
        const double norm = h.flowNorm(node);
        if (norm > 0) flowNorms_[node] = norm;
    }
}

// Levels of the kept nodes, their structure and names.
void Hierarchy::copyLevels(const Hierarchy& h, std::vector<int> nodes) {
    std::sort(nodes.begin(), nodes.end());
    std::set<int> levels;
    for (int node : nodes) {
        const int level = h.idx2lev_.at(static_cast<std::size_t>(node));
        structure_.add(level, node);
        levels.insert(level);
    }
    structure_.sortKeys();
    levels_.assign(levels.begin(), levels.end());
    firstLevel_ = levels_.front();
    lastLevel_ = levels_.back();
    for (int level : levels) levelNames_[level] = h.levelName(level);
}

// Child links, level parents, weights and the children's level positions of the kept nodes.
void Hierarchy::copyLinks(const Hierarchy& h, const std::vector<int>& nodes) {
    for (int node : nodes) {
        const auto [first, last] = h.children_.equal_range(node);
        for (auto link = first; link != last; ++link) {
            children_.add(link->first, link->second);
            parents_.add(link->second, link->first);
        }
        auto weight = h.nodeWeights_.find(node);
        if (weight != h.nodeWeights_.end()) nodeWeights_[node] = weight->second;
        auto childLevel = h.childLevel_.find(node);
        if (childLevel == h.childLevel_.end()) continue;
        childLevel_.emplace(*childLevel);
        // The full level's positions, held by the restriction (its idx2pos_ has gaps).
        const int level = childLevel->second;
        auto positions = h.levelPositions_.find(level);
        if (positions != h.levelPositions_.end() && levelPositions_.count(level) == 0) {
            levelPositions_.emplace(level, positions->second ? positions->second
                                                             : std::make_shared<const std::vector<std::string>>(
                                                                   h.arcNames(node).toVector()));
        }
    }
    children_.sortKeys();
    parents_.sortKeys();
    for (int level : levels_) {
        std::set<int> parents;
        for (int node : levelNodes(level)) {
            const auto [first, last] = parents_.equal_range(node);
            for (auto link = first; link != last; ++link) parents.insert(link->second);
        }
        if (!parents.empty()) levelParents_[level] = std::move(parents);
    }
    setSpanningLevels();
}

// The parents' preferences on the kept nodes. With `leftOut` given, an arc with an end
// outside the restriction is left out and a warning naming the parent, the arc and the node
// is appended there; without, every arc is kept.
void Hierarchy::copyPreferences(const Hierarchy& h, const std::vector<bool>& kept, std::vector<std::string>* leftOut) {
    for (const auto& [parent, childLevel] : childLevel_) {
        auto found = h.preferences_.find(parent);
        if (found == h.preferences_.end()) continue;
        const Edgelist& arcs = found->second;
        const Span<std::string> names = h.arcNames(parent);
        const std::size_t first = static_cast<std::size_t>(h.levelStart_.at(static_cast<std::size_t>(childLevel)));
        std::vector<int> heads;
        std::vector<int> tails;
        std::vector<double> values;
        const std::size_t count = arcs.arcs().heads.size();
        heads.reserve(count);
        tails.reserve(count);
        values.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const int head = arcs.arcs().heads[i];
            const int tail = arcs.arcs().tails[i];
            const int outside = !kept[first + head] ? head : !kept[first + tail] ? tail : -1;
            if (outside < 0 || !leftOut) {
                heads.push_back(head);
                tails.push_back(tail);
                values.push_back(arcs.arcs().values[i]);
            } else {
                leftOut->push_back("Warning! restriction " + root_ + ": parent " + h.position(parent) + " (" +
                                   h.nodeName(parent) + ") compares (" + names.at(head) + "," + names.at(tail) +
                                   "), and " + names.at(outside) + " (" +
                                   h.nodeName(static_cast<int>(first) + outside) +
                                   ") is outside the restriction: the arc is left out.\n");
            }
        }
        preferences_.emplace(parent, Edgelist(arcs.name(), names.size(),
                                              Arcs{std::move(tails), std::move(heads), std::move(values)}));
    }
}
