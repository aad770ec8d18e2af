/*
 * Solves a hierarchy over and over, carrying the last level's weights back to the first level
 * between the solves. solveDual first makes sure that both levels hold the same names, then each
 * step solves all levels, shifts the new weights to first-level nodes with remapWeights and
 * measures with fixedPointDistance how far they moved. The hierarchy itself carries the weights
 * from one step to the next.
 */
#include "analyses/dual.h"

#include <cmath>

#include "analyses/fixedPoint.h"
#include "text/Failure.h"
#include "text/strings.h"

namespace {

// Distance between the weights used for a solution and the weights it produced.
double fixedPointDistance(const std::map<int, double>& used, const std::map<int, double>& produced) {
    // Runs over the nodes of `used` only: one that `produced` lacks counts as 0 there. Used
    // weights 0.5 and 0.5 against produced 0.6 and 0.4 give sqrt(0.01 + 0.01), about 0.141.
    double sum = 0;
    for (const auto& kv : used) {
        auto it = produced.find(kv.first);
        double other = it == produced.end() ? 0 : it->second;
        // A NaN distance would not compare as below the bound, so the loop could not settle on it;
        // the failure comes at once instead.
        if (std::isnan(other)) throw Failure(" euclideanDistance() Error! \n");
        sum += (kv.second - other) * (kv.second - other);
    }
    return std::sqrt(sum);
}

// The lists must agree in order too: A,B over B,A fails, because remapWeights pairs the nodes by
// place and not by name.
void checkLevelsInDuality(const Hierarchy& h) {
    const std::vector<std::string> top = h.levelNodeNames(h.firstLevel());
    const std::vector<std::string> bottom = h.levelNodeNames(h.lastLevel());
    if (top == bottom) return;
    throw Failure("  Bottom level should be equal to the top level! \n      top: " + sjoin(top, ',') +
                  "\n   bottom: " + sjoin(bottom, ',') + "\n\n");
}

// The last level's weights moved to the first-level nodes at the same places.
std::map<int, double> remapWeights(const Hierarchy& h, const std::map<int, double>& lastLevelWeights) {
    std::map<int, double> remapped;
    // With a first level starting at node 1 and a last level starting at node 7 the shift is -6,
    // so the weight of node 8 goes to node 2.
    const int shift = h.levelStart(h.firstLevel()) - h.levelStart(h.lastLevel());
    for (const auto& kv : lastLevelWeights) remapped[kv.first + shift] = kv.second;
    return remapped;
}

}  // namespace

void solveDual(Hierarchy& h, const SolveSettings& settings, DualResult& result) {
    if (h.levels().size() < 2) {
        throw Failure("\n  Input error! A dual hierarchy needs at least two levels: '" + h.name() + "' has one.\n");
    }
    checkLevelsInDuality(h);
    h.normalizeInitialWeights();
    const int settled = iterateToFixedPoint(maxFixedPointSteps, [&](int) {
        h.normalizeInitialWeights();
        // Only the latest step's levels are kept, while result.steps grows by one entry a step.
        result.levels.clear();
        h.solveLevels(settings, result.levels);
        std::map<int, double> remapped = remapWeights(h, h.lastLevelWeights());
        // Measured before the reset below, while the hierarchy still holds the weights this step
        // was solved with.
        const double distance = fixedPointDistance(h.firstLevelWeights(), remapped);
        h.resetInitialWeights(remapped);
        result.steps.push_back(DualStep{h.lastLevelWeightsByName(), distance});
        return distance;
    });
    if (settled == 0) {
        throw Failure("  Max step: " + std::to_string(maxFixedPointSteps) + " achieved.\n  change base value and try again\n");
    }
    result.converged = true;
}
