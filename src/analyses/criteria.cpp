/*
 * Builds one flow on the last level out of separate solves, one for each first-level criterion of
 * positive weight. solveByCriteria normalises the weights and walks them; criterionFlow cuts out
 * and solves the sub-hierarchy below a criterion and hands back its last-level flow, which is
 * scaled, relabelled and joined to a common edge list. That list is then solved as the final flow,
 * and its result is what uncertainty and diagnosis work on. The judgements behind each part are
 * gathered only for the diagnosis.
 */
#include "analyses/criteria.h"

#include "analyses/joinedSources.h"
#include "analyses/restriction.h"
#include "text/Failure.h"
#include "text/maps.h"

namespace {

// A criterion whose restriction has no level below it gives no flow on the alternatives.
std::string noFlowMessage(const Hierarchy& h, const std::string& criterion) {
    return "\n  Input error! Criterion " + criterion + " (" + h.positionName(criterion) +
           ") has no level below it: aggregation by criteria needs at least two levels.\n";
}

// The criterion's restricted hierarchy solved; its last-level flow is the criterion's
// judgement of the alternatives. With --diagnose, `part` receives the judgements behind it.
std::shared_ptr<Flow> criterionFlow(const Hierarchy& h, const SolveSettings& settings, const std::string& criterion,
                                    CriteriaResult& result, JoinedPart& part) {
    std::shared_ptr<Hierarchy> restricted = Hierarchy::restrictedTo(h, criterion);
    if (restricted->lastLevel() != h.lastLevel()) {
        // Its flow would lie on another level than the alternatives, or be missing.
        throw Failure("\n  Input error! Criterion " + criterion + " (" + h.positionName(criterion) +
                      ") does not reach the last level '" + h.levelName(h.lastLevel()) + "'.\n");
    }
    std::vector<LevelResult> levels;
    restricted->solveLevels(settings, levels);
    if (!restricted->lastLevelFlow()) throw Failure(noFlowMessage(h, criterion));
    if (settings.diagnose.enabled) {
        // The levels are moved out here, so nothing after this may read them; the flow returned
        // below comes from the restricted hierarchy itself.
        result.criterionLevels[criterion] = std::move(levels);
        part.sources = restricted->levelSources(restricted->lastLevel());
        part.method = restricted->lastLevelFlow()->aggregation();
    }
    return restricted->lastLevelFlow();
}

}  // namespace

void solveByCriteria(Hierarchy& h, const SolveSettings& settings, CriteriaResult& result) {
    const std::string& aggregation = settings.aggregationOf(h.aggregation());
    h.normalizeInitialWeights();
    auto flow = std::make_shared<Flow>(h.name());
    flow->setAggregation(aggregation);
    const std::vector<std::string> alternatives = h.levelNodePositions(h.lastLevel());
    auto joined = std::make_shared<Edgelist>(h.name());
    joined->setVertexNames(alternatives);
    std::map<std::string, double> weights = h.firstLevelWeightsByPosition();
    normalizeWeights(weights);
    std::vector<JoinedPart> parts;
    for (const auto& [criterion, weight] : weights) {
        // Written as a negation so that a NaN weight is skipped as well as 0. A skipped criterion
        // is not restricted or solved, so a missing level below it does not stop the run.
        if (!(weight > 0)) continue;
        // The reference holds only until the next emplace_back, which may move the vector's
        // elements; criterionFlow fills it within this turn of the loop.
        JoinedPart& part = parts.emplace_back(JoinedPart{criterion, {}, {}, weight, ""});
        if (settings.diagnose.enabled) part.names = alternatives;
        std::shared_ptr<Flow> judged = criterionFlow(h, settings, criterion, result, part);
        if (weight != 1) judged->multiply(weight);
        // All flows get the same names in the same order, so that judgements of different criteria
        // on one alternative meet at one vertex of the joined list.
        judged->setVertexNames(alternatives);
        joined->join(*judged);
    }
    flow->loadEdges(*joined);
    flow->makeFlow();
    flow->solve();
    flow->setAggregation(aggregation);
    result.criteriaWeights = weights;
    result.flowNorms = h.flowNormsByPosition();
    // The result has to be taken first: the uncertainty and the diagnosis are both given it by
    // reference.
    result.joined = takeResult(*flow);
    if (settings.uncertainty.enabled) estimateUncertainty(*flow, *result.joined, settings.uncertainty);
    if (!settings.diagnose.enabled) return;
    diagnoseFlow(*flow, *result.joined, settings.diagnose, joinSources(parts, alternatives, flow->aggregation()),
                 h.levelNodeNames(h.lastLevel()));
}
