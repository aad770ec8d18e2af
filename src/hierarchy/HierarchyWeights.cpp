// Preference arcs per parent, initial weights, flow norms and the level weight tables.
#include <algorithm>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <string_view>

#include "hierarchy/Hierarchy.h"
#include "text/maps.h"
#include "text/stop.h"
#include "text/strings.h"
#include "text/texS.h"

void Hierarchy::setPreferences(const std::multimap<std::string, std::string>& preferences,
                               const std::multimap<std::string, std::string>& children, bool quiet) {
    if (!quiet) std::cout << "   - preferences ... ";
    const int levels = levelsNumber_;

    // Checks an arc end's position; gives its vertex index on `childLevel`, or -1 when
    // the end is an existing position that is not written as a node of that level.
    auto checkedVertex = [&](const std::string& end, int childLevel) {
        int level = 0;
        int place = 0;
        if (!canonicalPosition(end, level, place)) {
            checkPositionStructure(end);
            checkPositionExistence(end);
            return -1;
        }
        if (level > levels) {
            std::cout << "  Level '" << level << "' does not exists. \n";
            stop(1);
        }
        if (place > levelStart_[level + 1] - levelStart_[level]) {
            std::cout << "  Position '" << end << "' does not exists.\n";
            stop(1);
        }
        return level == childLevel ? place - 1 : -1;
    };
    auto notAChild = [&](const std::string& parentPos, const std::string& end) {
        std::cout << "\n\n" << std::setw(8) << parentPos << " has not a child " << end << " ... exiting!"
                  << std::endl << std::endl;
        showMMap(children, "Children: (input)", 7, 2);
        stop(1);
    };

    // Child level -> its positions, as held by the first edge list on that level.
    std::map<int, const std::vector<std::string>*> levelPositions;
    for (auto it = preferences.begin(); it != preferences.end();) {
        const std::string& parentPos = it->first;
        auto end = preferences.upper_bound(parentPos);
        int parent = nodeIndex(parentPos);
        int childLevel = leaveslevel_.count(parent) ? leaveslevel_[parent] : 0;
        Edgelist arcs(parentPos);
        auto cached = levelPositions.find(childLevel);
        if (cached == levelPositions.end()) {
            arcs.addNodes(getLevelNodesPosition(childLevel));
        } else {
            arcs.addNodes(*cached->second);
        }
        if (!quiet) {
            std::cout << "\n     " << parentPos << " (prnt): " << " -> " << sjoin(arcs.vnames_, ',') << " (chldrn)"
                      << std::endl;
        }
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
            int head = checkedVertex(arc.first.first, childLevel);
            int tail = checkedVertex(arc.first.second, childLevel);
            if (head < 0) notAChild(parentPos, arc.first.first);
            if (tail < 0) notAChild(parentPos, arc.first.second);
            arcs.idxin(head);
            arcs.idxout(tail);
            arcs.df(arc.second);
        }
        if (!quiet) arcs.showEdges(false, 10);
        // Map entries stay in place, so the stored list's positions can be copied later.
        const Edgelist& stored = preferences_.emplace(parent, std::move(arcs)).first->second;
        levelPositions.emplace(childLevel, &stored.vnames_);
    }
    if (!quiet) std::cout << " Ok!" << std::endl;
}

void Hierarchy::loadTxtWeights(const std::map<std::string, double>& weights, bool) {
    for (const auto& kv : weights) nodeWeights_[nodeIndex(kv.first)] = kv.second;
}

void Hierarchy::setInitialFnorm(const std::map<std::string, double>& norms, bool quiet) {
    if (!quiet) std::cout << "   - flownorm ... ";
    for (const auto& kv : norms) {
        if (!(kv.second > 0)) continue;
        fnorm_[nodeIndex(kv.first)] = kv.second;
        fnormPos_[kv.first] = kv.second;
    }
}

// A restricted hierarchy's level flow may also weigh nodes of the full level outside the
// restriction: they keep their weight by position only. The weights by index are gathered
// and entered in index order.
void Hierarchy::setLevelWeights(int, const std::map<std::string, double>& weights) {
    std::vector<std::pair<int, double>> byIndex;
    byIndex.reserve(weights.size());
    auto next = nodeWeightsPos_.end();
    for (const auto& kv : weights) {
        const int node = positionIndex(kv.first);
        if (node >= 0) byIndex.emplace_back(node, kv.second);
        next = assignAt(nodeWeightsPos_, next, kv.first, kv.second);
    }
    assignInKeyOrder(nodeWeights_, std::move(byIndex));
}

std::map<int, double> Hierarchy::getLevelWeights(int level) {
    std::map<int, double> weights;
    for (int n : getLevelNodes(level)) weights.emplace_hint(weights.end(), n, nodeWeights_[n]);
    return weights;
}

std::map<std::string, double> Hierarchy::getLevelWeights(int level, const std::string& key) {
    std::map<std::string, double> weights;
    if (key != "pos" && key != "name") return weights;
    std::vector<std::pair<std::string, double>> entries;
    for (int n : getLevelNodes(level)) {
        entries.emplace_back(key == "pos" ? idx2pos_[n] : idx2name_[n], nodeWeights_[n]);
    }
    assignInKeyOrder(weights, std::move(entries));
    return weights;
}

void Hierarchy::setFirstLeveWeights() {
    firstlevelWeights_ = getLevelWeights(firstLevel_);
    firstlevelWeightsPos_ = getLevelWeights(firstLevel_, "pos");
    firstlevelWeightsName_ = getLevelWeights(firstLevel_, "name");
}

void Hierarchy::setLastlevelWeights() {
    lastlevelWeights_ = getLevelWeights(lastLevel_);
    lastlevelWeightsPos_ = getLevelWeights(lastLevel_, "pos");
    lastlevelWeightsName_ = getLevelWeights(lastLevel_, "name");
}

void Hierarchy::normalizeInitialWeights() {
    std::map<int, double> weights = getLevelWeights(firstLevel_);
    double sum = 0;
    for (const auto& kv : weights) sum += kv.second;
    if (sum == 0) {
        // Dividing by 0 would make every weight of the run non-finite.
        std::cout << "\n  Input error! The initial weights of the first level '" << getLevelName(firstLevel_)
                  << "' sum to 0." << std::endl
                  << "  Example: weight: {1.1:1} ; " << std::endl;
        stop(1);
    }
    normalize_map_weight(weights);
    for (int n : getLevelNodes(firstLevel_)) {
        nodeWeights_[n] = weights[n];
        nodeWeightsPos_[idx2pos_[n]] = weights[n];
    }
    setFirstLeveWeights();
}

void Hierarchy::reloadInitialWeights(const std::map<int, double>& weights) {
    for (int i : nodes_) nodeWeights_[i] = 0;
    for (const auto& kv : weights) nodeWeights_[kv.first] = kv.second;
    setFirstLeveWeights();
}

void Hierarchy::testInitialWeights() {
    for (const auto& kv : firstlevelWeights_) {
        if (kv.second != 0) continue;
        std::cout << "\n  Initial weight has zero value!\n" << std::endl;
        showMap(firstlevelWeights_, "Initial weights:", 18, 8);
        std::cout << std::endl;
        stop(1);
    }
}
