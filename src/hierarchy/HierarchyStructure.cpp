// Levels, node numbering, positions and the parent-child links of a hierarchy.
#include <algorithm>
#include <iostream>
#include <iterator>

#include "hierarchy/Hierarchy.h"
#include "text/maps.h"
#include "text/stop.h"
#include "text/strings.h"

namespace {

// Every level listed once, and every structure group on a listed level, so that the
// node tables are sized by the nodes actually numbered.
void checkLevelList(const std::vector<std::string>& levels,
                    const std::multimap<std::string, std::string>& structure) {
    if (levels.empty()) {
        std::cout << "\n  Input error! No levels are defined (section 'levels' is missing or empty)." << std::endl;
        stop(1);
    }
    std::set<std::string> seen;
    for (const auto& level : levels) {
        if (!seen.insert(level).second) {
            std::cout << "\n  Input error! Level '" << level << "' is listed twice in 'levels'." << std::endl;
            stop(1);
        }
    }
    for (const auto& group : getMMapKeys(structure)) {
        if (seen.count(group) == 0) {
            std::cout << "\n  Input error! Structure level '" << group << "' is not in 'levels'." << std::endl;
            stop(1);
        }
    }
}

}  // namespace

void Hierarchy::setStructure(const std::vector<std::string>& levels,
                             const std::multimap<std::string, std::string>& structure, bool quiet) {
    if (!quiet) std::cout << "   - structure ... ";
    checkLevelList(levels, structure);
    setNodesNumber(structure);
    vertexList_.assign(nodesNumber_, {});
    idx2pos_.reserve(nodesNumber_);
    idx2name_.reserve(nodesNumber_);
    idx2lev_.reserve(nodesNumber_);
    levelStart_.assign(levels.size() + 2, 0);
    levelsNumber_ = static_cast<int>(levels.size());
    int level = 0;
    int node = -1;
    for (const auto& levelName : levels) {
        ++level;
        levelsIdx_.push_back(level);
        levelNames_[level] = levelName;
        levelNumbers_[levelName] = level;
        const int first = node + 1;  // the node at place 1
        levelStart_[level] = first;
        const std::string prefix = std::to_string(level) + ".";
        auto range = structure.equal_range(levelName);
        for (auto it = range.first; it != range.second; ++it) {
            ++node;
            structure_.emplace_hint(structure_.end(), level, node);
            idx2pos_.push_back(prefix + std::to_string(node - first + 1));
            idx2name_.push_back(it->second);
            idx2lev_.push_back(level);
        }
        // The first and the last level's names and positions, in level order.
        const bool isFirst = level == 1;
        const bool isLast = level == levelsNumber_;
        for (int k = first; k <= node && (isFirst || isLast); ++k) {
            if (isFirst) firstlevelNodesnames_.push_back(idx2name_[k]);
            if (isFirst) firstlevelNodespos_.push_back(idx2pos_[k]);
            if (isLast) lastlevelNodesnames_.push_back(idx2name_[k]);
            if (isLast) lastlevelNodespos_.push_back(idx2pos_[k]);
        }
    }
    levelStart_[levelsNumber_ + 1] = node + 1;
    if (!quiet) std::cout << " Ok!" << std::endl << "   - levels ... ";
    lastLevel_ = level;
    firstLevel_ = levelsIdx_.front();
    if (!quiet) std::cout << " Ok!" << std::endl;
}

void Hierarchy::setFirstlevelNodesnames() {
    for (int i : getLevelNodes(firstLevel_)) {
        firstlevelNodesnames_.push_back(idx2name_[i]);
        firstlevelNodespos_.push_back(idx2pos_[i]);
    }
}

void Hierarchy::setLastlevelNodesnames() {
    for (int i : getLevelNodes(lastLevel_)) {
        lastlevelNodesnames_.push_back(idx2name_[i]);
        lastlevelNodespos_.push_back(idx2pos_[i]);
    }
}

// A parent's children lie on one level, below the parent's own level.
void Hierarchy::checkChildLevels(int parent) const {
    auto range = children_.equal_range(parent);
    int parentLevel = idx2lev_.at(parent);
    int childLevel = idx2lev_.at(range.first->second);
    for (auto it = range.first; it != range.second; ++it) {
        if (idx2lev_.at(it->second) != childLevel) {
            std::cout << "\n   Input error! Children of parent " << idx2pos_.at(parent)
                      << " lie on more than one level." << std::endl;
            stop(1);
        }
    }
    if (childLevel <= parentLevel) {
        std::cout << "\n   Input error! Children of parent " << idx2pos_.at(parent)
                  << " should lie on a level below it." << std::endl;
        stop(1);
    }
}

void Hierarchy::setChildren(const std::multimap<std::string, std::string>& children, bool quiet) {
    if (!quiet) std::cout << "   - children ... ";
    for (auto it = children.begin(); it != children.end();) {
        const std::string& parentPos = it->first;
        int parent = nodeIndex(parentPos);
        auto end = children.upper_bound(parentPos);
        leaveslevel_[parent] = idx2lev_[nodeIndex(it->second)];
        // After the children the parent has already, in the order given.
        auto after = children_.upper_bound(parent);
        for (; it != end; ++it) {
            int child = nodeIndex(it->second);
            children_.emplace_hint(after, parent, child);
            parents_.emplace_hint(parents_.end(), child, parent);
            vertexList_[parent].push_back(child);
        }
        // The child list holds the children last given first.
        std::reverse(vertexList_[parent].begin(), vertexList_[parent].end());
        checkChildLevels(parent);
    }
    if (!quiet) std::cout << " Ok!" << std::endl;
}

void Hierarchy::setLevelParents(bool quiet) {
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
        if (!quiet) showMap(levelParents_, "level parents", 8, 8);
    }
}

void Hierarchy::checkParents(bool quiet) {
    if (!quiet) std::cout << "    - parents ... ";
    bool failed = false;
    for (int i = 0; i < nodesNumber_; ++i) {
        if (!vertexList_[i].empty()) continue;
        const std::string& pos = idx2pos_[i];
        checkPositionExistence(pos);
        if (pos2ilev(pos) < levelsNumber_) {
            std::cout << "\n   Input error!\n     Should be a parent: idx = " << i << " at position " << pos
                      << std::endl;
            failed = true;
        }
    }
    if (leaveslevel_.empty()) {
        std::cout << "\n   Input error!\n    leaveslevel_ not defined." << std::endl;
        std::cout << "    ... exiting" << std::endl;
        stop(1);
    }
    if (failed) {
        std::cout << "    ... exiting" << std::endl;
        stop(1);
    }
    if (!quiet) std::cout << " Ok!" << std::endl;
}

void Hierarchy::checkChildren(bool quiet) {
    if (!quiet) std::cout << "    - children ... ";
    bool failed = false;
    for (int i = 0; i < nodesNumber_; ++i) {
        if (parents_.count(i) > 0) continue;
        const std::string& pos = idx2pos_[i];
        checkPositionExistence(pos);
        if (pos2ilev(pos) > firstLevel_) {
            std::cout << "\n   Input error! Not a child: idx = " << i << " at position = " << pos << std::endl;
            failed = true;
        }
    }
    if (failed) {
        std::cout << "    ... exiting" << std::endl;
        stop(1);
    }
    if (!quiet) std::cout << " Ok!" << std::endl;
}

void Hierarchy::checkNodeWeights(bool quiet) {
    if (!quiet) std::cout << "   - node weights ... ";
    if (nodeWeights_.empty()) {
        std::cout << " should be initialized!\n";
        stop(1);
    }
    if (!quiet) std::cout << " initialization ... Ok!" << std::endl;
}

void Hierarchy::checkAggregationMethod(bool quiet) {
    if (!quiet) std::cout << "    - aggregation ... ";
    if (aggmethod_.empty()) {
        std::cout << " Aggregation method should be given! ... quiting" << std::endl;
        stop(1);
    }
    if (!quiet) std::cout << " Ok!" << std::endl;
}

void Hierarchy::checkHierarchy(bool quiet) {
    if (!quiet) std::cout << "\n  Checking ... \n ";
    checkNodeWeights(quiet);
    checkChildren(quiet);
    checkParents(quiet);
    checkAggregationMethod(quiet);
}
