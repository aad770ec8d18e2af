// Aggregation by criteria: every first-level criterion is solved as its own restricted
// hierarchy; their last-level flows, scaled by the criteria's weights, are joined into
// one flow on the alternatives and solved.
#include <iostream>

#include "hierarchy/Hierarchy.h"
#include "text/maps.h"
#include "text/stop.h"

std::shared_ptr<Flow> Hierarchy::ABC() {
    normalizeInitialWeights();
    std::shared_ptr<Flow> flow = makeABCflow();
    flow->solve(true);
    return flow;
}

std::shared_ptr<Flow> Hierarchy::makeABCflow() {
    auto flow = std::make_shared<Flow>(name_);
    flow->setAggmethod(aggmethod_);
    const std::vector<std::string> alternatives = lastlevelNodespos_;
    auto joined = std::make_shared<Edgelist>(name_);
    joined->setVnames(alternatives);
    normalize_map_weight(firstlevelWeightsPos_);
    for (const auto& criterion : firstlevelWeightsPos_) {
        if (!(criterion.second > 0)) continue;
        std::shared_ptr<Hierarchy> restricted = restrictHierarchy(criterion.first);
        if (restricted->lastLevel_ != lastLevel_) {
            // Its flow would lie on another level than the alternatives, or be missing.
            std::cout << "\n  Input error! Criterion " << criterion.first << " (" << positionName(criterion.first)
                      << ") does not reach the last level '" << getLevelName(lastLevel_) << "'." << std::endl;
            stop(1);
        }
        restricted->solve(true);
        std::shared_ptr<Flow> criterionFlow = restricted->getLastLevelFlow();
        if (criterion.second != 1) criterionFlow->multiply(criterion.second);
        criterionFlow->setVnames(alternatives);
        joined->join(criterionFlow);
    }
    flow->loadEdges(joined);
    flow->makeFlow();
    return flow;
}
