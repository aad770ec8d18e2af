// Levels, node numbering, positions and the parent-child links of a hierarchy.
#include <algorithm>
#include <iterator>

#include "hierarchy/Hierarchy.h"
#include "text/Position.h"
#include "text/maps.h"
#include "text/Failure.h"
#include "text/strings.h"

namespace {

// Every level listed once, and every structure group on a listed level, so that the
// node tables are sized by the nodes actually numbered.
void checkLevelList(const std::vector<std::string>& levels,
                    const std::multimap<std::string, std::string>& structure) {
    if (levels.empty()) {
        throw Failure("\n  Input error! No levels are defined (section 'levels' is missing or empty).\n");
    }
    std::set<std::string> seen;
    for (const auto& level : levels) {
        if (!seen.insert(level).second) {
            throw Failure("\n  Input error! Level '" + level + "' is listed twice in 'levels'.\n");
        }
    }
    for (const auto& group : getMMapKeys(structure)) {
        if (seen.count(group) == 0) {
            throw Failure("\n  Input error! Structure level '" + group + "' is not in 'levels'.\n");
        }
    }
}

}  // namespace

void Hierarchy::setStructure(const std::vector<std::string>& levels,
                             const std::multimap<std::string, std::string>& structure) {
    checkLevelList(levels, structure);
    nodesNumber_ = static_cast<int>(structure.size());
    vertexList_.assign(nodesNumber_, {});
    idx2pos_.reserve(nodesNumber_);
    idx2name_.reserve(nodesNumber_);
    idx2lev_.reserve(nodesNumber_);
    structure_.reserve(static_cast<std::size_t>(nodesNumber_));
    levelStart_.assign(levels.size() + 2, 0);
    levelsNumber_ = static_cast<int>(levels.size());
    int level = 0;
    int node = -1;
    for (const auto& levelName : levels) {
        ++level;
        levelsIdx_.push_back(level);
        levelNames_[level] = levelName;
        const int first = node + 1;  // the node at place 1
        levelStart_[level] = first;
        auto range = structure.equal_range(levelName);
        for (auto it = range.first; it != range.second; ++it) {
            ++node;
            structure_.add(level, node);  // levels and nodes ascending: in key order
            idx2pos_.push_back(formatPosition({level, node - first + 1}));
            idx2name_.push_back(it->second);
            idx2lev_.push_back(level);
        }
    }
    levelStart_[levelsNumber_ + 1] = node + 1;
    lastLevel_ = level;
    firstLevel_ = levelsIdx_.front();
}

// A parent's children lie on one level, below the parent's own level.
void Hierarchy::checkChildLevels(int parent) const {
    const std::vector<int>& children = vertexList_.at(static_cast<std::size_t>(parent));
    int parentLevel = idx2lev_.at(parent);
    int childLevel = idx2lev_.at(children.front());
    for (int child : children) {
        if (idx2lev_.at(child) != childLevel) {
            throw Failure("\n   Input error! Children of parent " + idx2pos_.at(parent) + " lie on more than one level.\n");
        }
    }
    if (childLevel <= parentLevel) {
        throw Failure("\n   Input error! Children of parent " + idx2pos_.at(parent) + " should lie on a level below it.\n");
    }
}

void Hierarchy::setChildren(const std::multimap<std::string, std::string>& children) {
    children_.reserve(children_.size() + children.size());
    parents_.reserve(parents_.size() + children.size());
    try {
        for (auto it = children.begin(); it != children.end();) {
            const std::string& parentPos = it->first;
            int parent = nodeIndex(parentPos);
            auto end = children.upper_bound(parentPos);
            leaveslevel_[parent] = idx2lev_[nodeIndex(it->second)];
            // After the children the parent has already, in the order given (the links are
            // put in key order below, keeping the order they were added in).
            for (; it != end; ++it) {
                int child = nodeIndex(it->second);
                children_.add(parent, child);
                parents_.add(child, parent);
                vertexList_[parent].push_back(child);
            }
            // The child list holds the children last given first.
            std::reverse(vertexList_[parent].begin(), vertexList_[parent].end());
            checkChildLevels(parent);
        }
    } catch (...) {
        children_.sortKeys();
        parents_.sortKeys();
        throw;
    }
    children_.sortKeys();
    parents_.sortKeys();
}

void Hierarchy::setLevelParents() {
    for (int level : levelsIdx_) {
        if (level == 1) continue;
        // Nodes in ascending order (as numbered) have their parents read in one walk over
        // parents_; any other order by a search per node.
        const std::vector<int> nodes = getLevelNodes(level);
        const bool ascending = std::is_sorted(nodes.begin(), nodes.end());
        auto it = nodes.empty() ? parents_.end() : parents_.lower_bound(nodes.front());
        for (int node : nodes) {
            if (!ascending) it = parents_.lower_bound(node);
            while (it != parents_.end() && it->first < node) ++it;
            for (; it != parents_.end() && it->first == node; ++it) levelParents_[level].insert(it->second);
        }
    }
}
