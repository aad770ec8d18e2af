#include "flow/FlowResult.h"

#include <utility>

#include "flow/Flow.h"

std::string parentOf(const ComponentDiagnostics& d, const JudgementSource& source) {
    return source.parent < 0 ? std::string() : d.parents.at(static_cast<std::size_t>(source.parent));
}

FlowResult takeResult(Flow& flow) {
    FlowResult result;
    result.name = flow.name();
    for (auto& [c, potentials] : flow.compPotential_) {
        if (flow.componentWeight(c) == nullptr) continue;
        auto table = flow.compWeight_.find(c);
        NamedValues& weights = table != flow.compWeight_.end() ? table->second : flow.weight_;
        ComponentResult component;
        component.number = c;
        component.weights = std::move(weights);
        component.potentials = std::move(potentials);
        component.inc = flow.incIdx_[c];
        component.size = flow.componentVertices(c).size();
        const int n = static_cast<int>(component.size);
        component.ref05 = Flow::incReference05(n);
        component.ref10 = Flow::incReference10(n);
        const auto outcome = flow.solveOutcome_.find(c);
        if (outcome != flow.solveOutcome_.end()) component.solve = outcome->second;
        result.components.push_back(std::move(component));
    }
    for (int v : flow.isolatedVertices_) {
        if (static_cast<std::size_t>(v) < flow.vertexNames().size()) result.leftOut.push_back(flow.vertexNames()[v]);
    }
    result.messages = std::move(flow.messages_);
    flow.compPotential_.clear();
    flow.compWeight_.clear();
    flow.weight_.clear();
    return result;
}
