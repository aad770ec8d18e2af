// Levels, node numbering, positions and the parent-child links of a hierarchy.
#include <algorithm>
#include <iterator>

#include "hierarchy/Hierarchy.h"
#include "text/Position.h"
#include "text/maps.h"
#include "text/Failure.h"
#include "text/FailureLog.h"
#include "text/strings.h"

namespace {

// Every level listed once, and every structure group on a listed level, so that the
// node tables are sized by the nodes actually numbered.
void checkLevelList(const std::vector<std::string>& levels, const NameGroups& structure) {
    if (levels.empty()) {
        throw Failure("\n  Input error! No levels are defined (section 'levels' is missing or empty).\n");
    }
    std::set<std::string> seen;
    for (const auto& level : levels) {
        if (!seen.insert(level).second) {
            throw Failure("\n  Input error! Level '" + level + "' is listed twice in 'levels'.\n");
        }
    }
    for (const auto& group : structure) {
        if (seen.count(group.first) == 0) {
            throw Failure("\n  Input error! Structure level '" + group.first + "' is not in 'levels'.\n");
        }
    }
}

}  // namespace

void Hierarchy::setStructure(const std::vector<std::string>& levels, NameGroups structure) {
    checkLevelList(levels, structure);
    nodeCount_ = static_cast<int>(nameCount(structure));
    idx2pos_.reserve(nodeCount_);
    idx2name_.reserve(nodeCount_);
    idx2lev_.reserve(nodeCount_);
    structure_.reserve(static_cast<std::size_t>(nodeCount_));
    levelStart_.assign(levels.size() + 2, 0);
    levelCount_ = static_cast<int>(levels.size());
    int level = 0;
    int node = -1;
    for (const auto& levelName : levels) {
        ++level;
        levels_.push_back(level);
        levelNames_[level] = levelName;
        const int first = node + 1;  // the node at place 1
        levelStart_[level] = first;
        const auto names = structure.find(levelName);
        if (names == structure.end()) continue;
        for (std::string& name : names->second) {
            ++node;
            structure_.add(level, node);  // levels and nodes ascending: in key order
            idx2pos_.push_back(formatPosition({level, node - first + 1}));
            idx2name_.push_back(std::move(name));
            idx2lev_.push_back(level);
        }
    }
    levelStart_[levelCount_ + 1] = node + 1;
    lastLevel_ = level;
    firstLevel_ = levels_.front();
}

// A parent's children lie on one level, below the parent's own level.
void Hierarchy::checkChildLevels(int parent, const std::vector<int>& children) const {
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

void Hierarchy::setChildren(const NameGroups& children, FailureLog* log) {
    const std::size_t links = nameCount(children);
    children_.reserve(children_.size() + links);
    parents_.reserve(parents_.size() + links);
    try {
        // A structured binding is not captured by a lambda in C++17: the group by name.
        for (const auto& group : children) {
            if (group.second.empty()) continue;
            FailureLog::readOn(log, [&] { setChildrenOf(group.first, group.second, log); });
        }
    } catch (...) {
        children_.sortKeys();
        parents_.sortKeys();
        throw;
    }
    children_.sortKeys();
    parents_.sortKeys();
}

// One parent's children, in the order given (the links are put in key order by
// setChildren, keeping the order they were added in).
void Hierarchy::setChildrenOf(const std::string& parentPos, const std::vector<std::string>& childPositions,
                              FailureLog* log) {
    const int parent = nodeIndex(parentPos);
    std::vector<int> given;
    given.reserve(childPositions.size());
    for (const std::string& childPos : childPositions) {
        FailureLog::readOn(log, [&] { given.push_back(nodeIndex(childPos)); });
    }
    if (given.empty()) return;
    childLevel_[parent] = idx2lev_[given.front()];
    for (int child : given) {
        children_.add(parent, child);
        parents_.add(child, parent);
    }
    checkChildLevels(parent, given);
}

void Hierarchy::dropJudgementsOn(const std::string& position) {
    const int node = nodeIndex(position);
    for (auto it = parents_.find(node); it != parents_.end() && it->first == node;) {
        auto down = children_.equal_range(it->second);
        for (auto child = down.first; child != down.second; ++child) {
            if (child->second == node) {
                children_.erase(child);
                break;
            }
        }
        it = parents_.erase(it);
    }
    for (auto& [parent, arcs] : preferences_) {
        const Span<std::string> names = arcNames(parent);
        auto at = std::find(names.begin(), names.end(), position);
        if (at == names.end()) continue;
        arcs.dropArcsAtVertex(static_cast<int>(at - names.begin()));
        judgementLines_.erase(parent);  // they no longer match the arcs one by one
    }
}

void Hierarchy::setLevelParents() {
    for (int level : levels_) {
        if (level == 1) continue;
        // Nodes in ascending order (as numbered) have their parents read in one walk over
        // parents_; any other order by a search per node.
        const std::vector<int> nodes = levelNodes(level);
        const bool ascending = std::is_sorted(nodes.begin(), nodes.end());
        auto it = nodes.empty() ? parents_.end() : parents_.lower_bound(nodes.front());
        for (int node : nodes) {
            if (!ascending) it = parents_.lower_bound(node);
            while (it != parents_.end() && it->first < node) ++it;
            for (; it != parents_.end() && it->first == node; ++it) levelParents_[level].insert(it->second);
        }
    }
    setSpanningLevels();
}

void Hierarchy::setSpanningLevels() {
    spanningLevels_.clear();
    for (const auto& [level, parents] : levelParents_) {
        if (parents.empty()) continue;
        const int first = idx2lev_.at(static_cast<std::size_t>(*parents.begin()));
        const bool spans = std::any_of(parents.begin(), parents.end(), [&](int parent) {
            return idx2lev_.at(static_cast<std::size_t>(parent)) != first;
        });
        if (spans) spanningLevels_.insert(level);
    }
}
