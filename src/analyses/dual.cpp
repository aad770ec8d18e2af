// Dual hierarchies: the last level repeats the first, and the last level's weights are
// fed back as first-level weights until they reproduce themselves.
#include <cmath>
#include <iostream>

#include "hierarchy/Hierarchy.h"
#include "text/maps.h"
#include "text/stop.h"
#include "text/strings.h"
#include "text/texS.h"

namespace {

const int maxDualSteps = 50;
const double fixedPointError = 1e-10;

// Distance between the weights used for a solution and the weights it produced.
double fixedPointDistance(const std::map<int, double>& used, const std::map<int, double>& produced) {
    double sum = 0;
    for (const auto& kv : used) {
        auto it = produced.find(kv.first);
        double other = it == produced.end() ? 0 : it->second;
        if (std::isnan(other)) {
            std::cout << " euclidean_dist() Error! " << std::endl;
            stop(1);
        }
        sum += (kv.second - other) * (kv.second - other);
    }
    return std::sqrt(sum);
}

}  // namespace

void Hierarchy::checkLevelsInDuality() {
    if (firstlevelNodesnames_ == lastlevelNodesnames_) return;
    std::cout << "  Bottom level should be equal to the top level! " << std::endl;
    std::cout << "      top: " << sjoin(firstlevelNodesnames_, ',') << std::endl;
    std::cout << "   bottom: " << sjoin(lastlevelNodesnames_, ',') << "\n" << std::endl;
    stop(1);
}

std::map<int, double> Hierarchy::remapWeights(const std::map<int, double>& lastLevelWeights) {
    std::map<int, double> remapped;
    for (const auto& kv : lastLevelWeights) {
        std::vector<std::string> parts = texS(idx2pos_.at(kv.first)).split('.');
        std::string firstLevelPos = std::to_string(firstLevel_) + "." + parts.at(1);
        remapped[nodeIndex(firstLevelPos)] = kv.second;
    }
    return remapped;
}

std::map<std::string, double> Hierarchy::mapRenameKeys_pos2name(const std::map<std::string, double>& m) {
    std::map<std::string, double> renamed;
    for (const auto& kv : m) {
        renamed[positionName(kv.first)] = kv.second;
    }
    return renamed;
}

void Hierarchy::solveDuality(bool quiet) {
    checkLevelsInDuality();
    normalizeInitialWeights();
    for (int step = 1;; ++step) {
        solve(quiet);
        std::map<int, double> remapped = remapWeights(lastlevelWeights_);
        double error = fixedPointDistance(firstlevelWeights_, remapped);
        for (int node : nodes_) nodeWeights_[node] = 0;
        for (const auto& kv : remapped) nodeWeights_[kv.first] = kv.second;
        setFirstLeveWeights();
        if (error < fixedPointError) {
            showSortedMap(lastlevelWeightsName_, "Fixed point", 14, 8);
            std::cout << "\n   laststep = " << step << std::endl;
            std::cout << "   error = " << error << std::endl;
            return;
        }
        if (step == maxDualSteps) {
            std::cout << "  Max step: " << maxDualSteps << " achieved." << std::endl;
            std::cout << "  change base value and try again" << std::endl;
            stop(1);
        }
    }
}
