/*
 * Turns a solved Flow into a FlowResult that can be read without it, and classifies a component's
 * inconsistency index against its reference values. takeResult moves the potentials, weights and
 * messages out of the flow and empties its tables, so a second call finds no components to take.
 */
#include "flow/FlowResult.h"

#include <cmath>
#include <utility>

#include "flow/Flow.h"

// A parent index past the table throws std::out_of_range.
std::string parentOf(const ComponentDiagnostics& d, const JudgementSource& source) {
    return source.parent < 0 ? std::string() : d.parents.at(static_cast<std::size_t>(source.parent));
}

Consistency consistencyOf(const ComponentResult& c) {
    // NaN has to be tested first: it fails every comparison below and would end as above10.
    if (std::isnan(c.inc)) return Consistency::undefined;
    if (c.inc == 0) return Consistency::consistent;
    // Without this test a missing reference of 0 would put any positive index above it. With
    // references 5 and 10, an index of 6 reads within10.
    if (c.size < 4 || c.ref05 == 0) return Consistency::noReference;
    if (c.inc <= c.ref05) return Consistency::within05;
    if (c.inc <= c.ref10) return Consistency::within10;
    return Consistency::above10;
}

const char* consistencyName(Consistency reading) {
    switch (reading) {
    case Consistency::undefined: return "undefined";
    case Consistency::consistent: return "consistent";
    case Consistency::noReference: return "no_reference";
    case Consistency::within05: return "within_5";
    case Consistency::within10: return "within_10";
    case Consistency::above10: return "above_10";
    }
    return "";
}

FlowResult takeResult(Flow& flow) {
    FlowResult result;
    result.name = flow.name();
    for (auto& [c, potentials] : flow.compPotential_) {
        if (flow.componentWeight(c) == nullptr) continue;
        auto table = flow.compWeight_.find(c);
        // A component with no table of its own in compWeight_ takes its weights from weight_.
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
    // Moving leaves the tables' entries behind in an unspecified state, so they are cleared
    // explicitly.
    flow.compPotential_.clear();
    flow.compWeight_.clear();
    flow.weight_.clear();
    return result;
}
