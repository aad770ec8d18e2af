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
    idx2lev_.reserve(nodesNumber_);
    levelsNumber_ = static_cast<int>(levels.size());
    int level = 0;
    int node = -1;
    for (const auto& levelName : levels) {
        ++level;
        levelsIdx_.push_back(level);
        levelNames_[level] = levelName;
        levelNumbers_[levelName] = level;
        const int first = node + 1;  // the node at place 1
        const std::string prefix = std::to_string(level) + ".";
        std::vector<const std::string*> names;
        auto range = structure.equal_range(levelName);
        for (auto it = range.first; it != range.second; ++it) {
            ++node;
            names.push_back(&it->second);
            structure_.emplace_hint(structure_.end(), level, node);
            idx2pos_.push_back(prefix + std::to_string(node - first + 1));
            idx2lev_.push_back(level);
        }
        // A level's positions are neighbours in the tables keyed by position; entered in
        // their text order, each goes in right after the one before.
        auto name = pos2name_.end();
        auto index = pos2idx_.end();
        for (int place : placesInTextOrder(static_cast<int>(names.size()))) {
            const std::string& position = idx2pos_[first + place - 1];
            name = std::next(pos2name_.insert_or_assign(name, position, *names[place - 1]));
            index = std::next(pos2idx_.insert_or_assign(index, position, first + place - 1));
        }
        // The first and the last level's names and positions, in level order.
        const bool isFirst = level == 1;
        const bool isLast = level == levelsNumber_;
        for (std::size_t k = 0; k < names.size() && (isFirst || isLast); ++k) {
            if (isFirst) firstlevelNodesnames_.push_back(*names[k]);
            if (isFirst) firstlevelNodespos_.push_back(idx2pos_[first + k]);
            if (isLast) lastlevelNodesnames_.push_back(*names[k]);
            if (isLast) lastlevelNodespos_.push_back(idx2pos_[first + k]);
        }
    }
    if (!quiet) std::cout << " Ok!" << std::endl << "   - levels ... ";
    lastLevel_ = level;
    firstLevel_ = levelsIdx_.front();
    if (!quiet) std::cout << " Ok!" << std::endl;
}

void Hierarchy::setFirstlevelNodesnames() {
    for (int i : getLevelNodes(firstLevel_)) {
        const std::string& pos = idx2pos_[i];
        firstlevelNodesnames_.push_back(pos2name_[pos]);
        firstlevelNodespos_.push_back(pos);
    }
}

void Hierarchy::setLastlevelNodesnames() {
    for (int i : getLevelNodes(lastLevel_)) {
        const std::string& pos = idx2pos_[i];
        lastlevelNodesnames_.push_back(pos2name_[pos]);
        lastlevelNodespos_.push_back(pos);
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

std::vector<int> Hierarchy::levelStarts() const {
    std::vector<int> starts(levelsNumber_ + 2, 0);
    for (const auto& entry : structure_) ++starts[entry.first + 1];
    for (int l = 1; l <= levelsNumber_; ++l) starts[l + 1] += starts[l];
    return starts;
}

void Hierarchy::setChildren(const std::multimap<std::string, std::string>& children, bool quiet) {
    if (!quiet) std::cout << "   - children ... ";
    // A position written as the structure writes it ("L.k") gives its node without a search.
    const std::vector<int> levelStart = levelStarts();
    auto node = [&](const std::string& pos) {
        int level = 0;
        int place = 0;
        const bool direct = canonicalPosition(pos, level, place) && level <= levelsNumber_ &&
                            place <= levelStart[level + 1] - levelStart[level];
        return direct ? levelStart[level] + place - 1 : nodeIndex(pos);
    };
    for (auto it = children.begin(); it != children.end();) {
        const std::string& parentPos = it->first;
        int parent = nodeIndex(parentPos);
        auto end = children.upper_bound(parentPos);
        leaveslevel_[parent] = idx2lev_[node(it->second)];
        // After the children the parent has already, in the order given.
        auto after = children_.upper_bound(parent);
        for (; it != end; ++it) {
            int child = node(it->second);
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
