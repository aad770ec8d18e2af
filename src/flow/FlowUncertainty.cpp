/*
 * Puts uncertainty figures on a solved flow and, separately, adds random noise to the arcs of a
 * flow not yet solved. For the figures, arcs are sorted into their components on local positions,
 * renumbered to the order of the component's potentials, and handed with those potentials to
 * componentUncertainty(). Both paths rely on the flow's components having been set, since they
 * find an arc's component through its vertices.
 */
#include "flow/FlowUncertainty.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "flow/Flow.h"
#include "flow/Judgements.h"
#include "flow/Uncertainty.h"

// A vertex's component is looked up in one table, and each arc goes to its tail's.
std::vector<ComponentArcs> componentArcsOf(const Flow& flow, const std::vector<int>& numbers) {
    const std::vector<int>& local = flow.localPositions();
    // Maps a vertex to its index in `numbers`, not to its component number; -1 marks a vertex of a
    // component that was not asked for.
    std::vector<int> slot(local.size(), -1);
    std::vector<ComponentArcs> out(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::vector<int>& vertices = flow.componentVertices(numbers[i]);
        out[i].n = static_cast<int>(vertices.size());
        for (int v : vertices) {
            if (static_cast<std::size_t>(v) >= slot.size()) slot.resize(static_cast<std::size_t>(v) + 1, -1);
            slot[static_cast<std::size_t>(v)] = static_cast<int>(i);
        }
    }
    const Arcs& arcs = flow.arcs();
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const auto tail = static_cast<std::size_t>(arcs.tails[e]);
        // Arcs of components outside `numbers` are dropped here. Testing the tail is enough,
        // because an arc's two ends lie in the same component.
        if (tail >= slot.size() || slot[tail] < 0) continue;
        ComponentArcs& c = out[static_cast<std::size_t>(slot[tail])];
        c.push(local[tail], local[static_cast<std::size_t>(arcs.heads[e])], arcs.values[e], arcs.weight(e));
    }
    return out;
}

namespace {

// For each local position of the component, the place of its vertex among the component's
// potentials (by name); -1 for a vertex without a name.
std::vector<long> placesByName(const Flow& flow, const std::vector<int>& vertices, const NamedValues& potentials) {
    std::vector<long> place(vertices.size(), -1);
    for (int v : vertices) {
        const auto at = static_cast<std::size_t>(v);
        const std::vector<std::string>& names = flow.vertexNames();
        // A vertex just past the names can still carry arcs, so it is looked up by its number as
        // text.
        const std::string name = at < names.size() ? names[at] : std::to_string(v);
        const auto found = potentials.find(name);
        // The distance from begin() is the entry's rank in the iteration order of the potentials,
        // the same order in which `x` is later filled.
        if (found != potentials.end()) place[static_cast<std::size_t>(flow.localPositions()[at])] = found - potentials.begin();
    }
    return place;
}

}  // namespace

void estimateUncertainty(const Flow& flow, FlowResult& result, const UncertaintyOptions& options) {
    std::vector<int> numbers;
    for (const ComponentResult& component : result.components) numbers.push_back(component.number);
    std::vector<ComponentArcs> arcs = componentArcsOf(flow, numbers);
    for (std::size_t i = 0; i < result.components.size(); ++i) {
        ComponentResult& component = result.components[i];
        const std::vector<int>& vertices = flow.componentVertices(component.number);
        const std::vector<long> place = placesByName(flow, vertices, component.potentials);
        // Figured on the vertices in the order of their names, which is also the order in
        // which the reports rank equal weights.
        ComponentArcs& byName = arcs[i];
        const bool named = std::all_of(place.begin(), place.end(), [](long p) { return p >= 0; });
        // A -1 place would become an arc's end, and differing sizes would leave `x` out of step
        // with the vertices, so such a component keeps its `uncertainty` untouched.
        if (!named || component.potentials.size() != vertices.size()) continue;
        // With places {2, 0, 1}, an arc from local position 0 to 1 becomes an arc from 2 to 0.
        for (int& t : byName.tails) t = static_cast<int>(place[static_cast<std::size_t>(t)]);
        for (int& h : byName.heads) h = static_cast<int>(place[static_cast<std::size_t>(h)]);
        std::vector<double> x;
        x.reserve(component.potentials.size());
        for (const auto& entry : component.potentials) x.push_back(entry.second);
        component.uncertainty =
            componentUncertainty(byName, x, flow.base(), options.level, UncertaintyLimits(), options.sharedParameters);
        // Frees this component's arcs before the next one is worked on.
        byName = ComponentArcs();
    }
}

void perturbArcs(Flow& flow, const std::map<int, double>& sigmaByComponent, std::mt19937_64& random) {
    // Sized by the inflows rather than the names, as these have one more entry when an arc uses
    // the vertex just past the names.
    std::vector<double> sigma(flow.inflows().size(), 0);
    for (const auto& [c, s] : sigmaByComponent) {
        if (c < 1 || c > flow.componentCount()) continue;
        for (int v : flow.componentVertices(c)) {
            if (static_cast<std::size_t>(v) < sigma.size()) sigma[static_cast<std::size_t>(v)] = s;
        }
    }
    std::normal_distribution<double> normal(0, 1);
    const Arcs& arcs = flow.arcs();
    std::vector<double> noise(arcs.size(), 0);
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const auto tail = static_cast<std::size_t>(arcs.tails[e]);
        const auto head = static_cast<std::size_t>(arcs.heads[e]);
        // Skipped arcs take no draw, so which components have a zero sigma affects the numbers the
        // later arcs receive from `random`.
        if (tail >= sigma.size() || head >= sigma.size() || sigma[tail] == 0) continue;
        // An arc of weight w is the mean of w games: its noise has variance sigma^2 / w.
        noise[e] = sigma[tail] * normal(random) / std::sqrt(arcs.weight(e));
    }
    flow.addArcNoise(noise);
}
