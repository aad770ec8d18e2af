// Preference arcs per parent, initial weights, flow norms and the level weight tables.
#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string_view>

#include "hierarchy/Hierarchy.h"
#include "text/Failure.h"
#include "text/Position.h"
#include "text/maps.h"
#include "text/numbers.h"
#include "text/strings.h"
#include "text/texS.h"

namespace {

// The message about an arc end that is not a child of the parent, with the children as read.
[[noreturn]] void notAChild(const std::string& parentPos, const std::string& end,
                            const std::multimap<std::string, std::string>& children) {
    std::ostringstream message;
    message << "\n\n" << std::setw(8) << parentPos << " has not a child " << end << " ... exiting!\n\n";
    showMMap(message, children, "Children: (input)", 7, 2);
    throw Failure(message.str(), Channel::out, end);
}

}  // namespace

// Checks an arc end's position; gives its vertex index on `childLevel`, or -1 when the end
// is an existing position that is not written as a node of that level.
int Hierarchy::arcVertex(const std::string& end, int childLevel) const {
    const std::optional<Position> position = parsePosition(end);
    if (!position) {
        checkPositionStructure(end);
        checkPositionExistence(end);
        return -1;
    }
    const int level = position->level;
    const int place = position->place;
    if (level > levelsNumber_) throw Failure("  Level '" + std::to_string(level) + "' does not exists. \n", Channel::out, end);
    if (place > levelStart_[level + 1] - levelStart_[level]) {
        throw Failure("  Position '" + end + "' does not exists.\n", Channel::out, end);
    }
    return level == childLevel ? place - 1 : -1;
}

void Hierarchy::setPreferences(const std::multimap<std::string, std::string>& preferences,
                               const std::multimap<std::string, std::string>& children) {
    for (auto it = preferences.begin(); it != preferences.end();) {
        const std::string& parentPos = it->first;
        auto end = preferences.upper_bound(parentPos);
        int parent = nodeIndex(parentPos);
        int childLevel = leaveslevel_.count(parent) ? leaveslevel_[parent] : 0;
        Edgelist arcs(parentPos);
        // The level's positions once for all its parents.
        auto& positions = levelPositions_[childLevel];
        if (!positions) positions = std::make_shared<const std::vector<std::string>>(getLevelNodesPosition(childLevel));
        arcs.Nnum_ = positions->size();
        // The parent's arc texts, from all its arc lists in order.
        std::vector<std::string_view> arcTexts;
        for (; it != end; ++it) {
            const std::vector<std::string_view> list = texS::arcTexts(it->second);
            arcTexts.insert(arcTexts.end(), list.begin(), list.end());
        }
        arcs.idxin_.reserve(arcTexts.size());
        arcs.idxout_.reserve(arcTexts.size());
        arcs.df_.reserve(arcTexts.size());
        for (std::string_view text : arcTexts) {
            auto arc = texS::arcOf(text);
            int head = arcVertex(arc.first.first, childLevel);
            int tail = arcVertex(arc.first.second, childLevel);
            if (head < 0) notAChild(parentPos, arc.first.first, children);
            if (tail < 0) notAChild(parentPos, arc.first.second, children);
            arcs.idxin(head);
            arcs.idxout(tail);
            arcs.df(arc.second);
        }
        preferences_.emplace(parent, std::move(arcs));
    }
}

const std::vector<std::string>& Hierarchy::arcNames(int parent) const {
    static const std::vector<std::string> none;
    auto level = leaveslevel_.find(parent);
    if (level == leaveslevel_.end()) return none;
    auto positions = levelPositions_.find(level->second);
    return positions == levelPositions_.end() || !positions->second ? none : *positions->second;
}

// Initial weights are those of the first level: a negative one is refused, one given to a
// node of another level is left out with a warning (it would scale its children's arcs).
void Hierarchy::loadInitialWeights(const std::map<std::string, double>& weights) {
    for (const auto& [pos, weight] : weights) {
        const int node = nodeIndex(pos);
        if (weight < 0) {
            std::string message = "\n  Input error! The initial weight of " + pos + " is negative: ";
            appendNumber(message, weight);
            throw Failure(message + ".\n", Channel::out, pos);
        }
        if (idx2lev_.at(node) != firstLevel_) {
            loadWarnings_.push_back("Warning! " + fileName_ + ": the initial weight of " + pos + " (" + idx2name_.at(node) +
                                    ") is ignored: only the first level '" + getLevelName(firstLevel_) +
                                    "' takes initial weights.\n");
            continue;
        }
        nodeWeights_[node] = weight;
    }
}

void Hierarchy::checkLooseEnds() {
    // Whether each node has a parent, from one walk over the links.
    std::vector<char> hasParent(static_cast<std::size_t>(nodesNumber_), 0);
    for (const auto& link : parents_) {
        if (link.first >= 0 && link.first < nodesNumber_) hasParent[static_cast<std::size_t>(link.first)] = 1;
    }
    auto where = [this](int node, int level) {
        return " " + idx2pos_.at(node) + " (" + idx2name_.at(node) + ") of level '" + getLevelName(level) + "'";
    };
    for (int level : levelsIdx_) {
        for (int node : getLevelNodes(level)) {
            if (level != firstLevel_ && !hasParent[static_cast<std::size_t>(node)]) {
                loadWarnings_.push_back("Warning! " + fileName_ + ": node" + where(node, level) +
                                        " has no parent: no judgement reaches it.\n");
            }
            if (level != lastLevel_ && nodeSuccessors(node).empty()) {
                loadWarnings_.push_back("Warning! " + fileName_ + ": node" + where(node, level) +
                                        " has no children: its weight reaches no level below.\n");
            }
        }
    }
}

void Hierarchy::setInitialFnorm(const std::map<std::string, double>& norms) {
    for (const auto& kv : norms) {
        if (!(kv.second > 0)) continue;
        fnorm_[nodeIndex(kv.first)] = kv.second;
        fnormPos_[kv.first] = kv.second;
    }
}

// A restricted hierarchy's level flow may also weigh nodes of the full level outside the
// restriction: they have no position in it and are left out. The weights by index are
// gathered and entered in index order.
void Hierarchy::setLevelWeights(const std::map<std::string, double>& weights) {
    std::vector<std::pair<int, double>> byIndex;
    byIndex.reserve(weights.size());
    for (const auto& kv : weights) {
        const int node = positionIndex(kv.first);
        if (node >= 0) byIndex.emplace_back(node, kv.second);
    }
    assignInKeyOrder(nodeWeights_, std::move(byIndex));
}

std::map<int, double> Hierarchy::getLevelWeights(int level) const {
    std::map<int, double> weights;
    for (int n : getLevelNodes(level)) {
        auto w = nodeWeights_.find(n);
        weights.emplace_hint(weights.end(), n, w == nodeWeights_.end() ? 0 : w->second);
    }
    return weights;
}

std::map<std::string, double> Hierarchy::getLevelWeights(int level, bool byPosition) const {
    std::map<std::string, double> weights;
    std::vector<std::pair<std::string, double>> entries;
    for (const auto& [n, w] : getLevelWeights(level)) entries.emplace_back(byPosition ? idx2pos_[n] : idx2name_[n], w);
    assignInKeyOrder(weights, std::move(entries));
    return weights;
}

void Hierarchy::setFirstLevelTables() {
    firstlevelWeights_ = getLevelWeights(firstLevel_);
    firstlevelWeightsPos_ = getLevelWeights(firstLevel_, true);
}

void Hierarchy::setLastLevelTables() {
    lastlevelWeights_ = getLevelWeights(lastLevel_);
    lastlevelWeightsName_ = getLevelWeights(lastLevel_, false);
}

void Hierarchy::normalizeInitialWeights() {
    std::map<int, double> weights = getLevelWeights(firstLevel_);
    double sum = 0;
    for (const auto& kv : weights) sum += kv.second;
    if (sum == 0) {
        // Dividing by 0 would make every weight of the run non-finite.
        throw Failure("\n  Input error! The initial weights of the first level '" + getLevelName(firstLevel_) +
                      "' sum to 0.\n  Example: weight: {1.1:1} ; \n");
    }
    normalizeWeights(weights);
    for (const auto& [n, w] : weights) nodeWeights_[n] = w;
    setFirstLevelTables();
}

void Hierarchy::resetInitialWeights(const std::map<int, double>& weights) {
    for (int i = 0; i < nodesNumber_; ++i) nodeWeights_[i] = 0;
    for (const auto& kv : weights) nodeWeights_[kv.first] = kv.second;
    setFirstLevelTables();
}
