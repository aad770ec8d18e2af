// Flow construction: loading and joining arcs, and makeFlow.
#include "flow/Flow.h"

#include <algorithm>

#include "text/Failure.h"
#include "text/strings.h"

// Fills a flow with arcs and prepares it for solving. Arcs come in through loadEdges, or through
// joinEdges, which renumbers another flow's vertices by way of namesAt before appending. makeFlow
// then drops earlier results and derives the topology, spanning forest and components from the
// arcs now held. addArcNoise changes a made flow in place, keeping arc values and inflows in step
// without another makeFlow.
Flow::Flow(const std::string& name) : Edgelist(name) {}

void Flow::loadEdges(const Edgelist& e) { loadEdges(e.vertexNames(), e.arcs()); }

void Flow::loadEdges(std::vector<std::string> names, Arcs arcs) {
    addVertices(std::move(names));
    appendArcs(std::move(arcs));
    checkEdgelist();
    stage_ = Stage::loaded;
}

void Flow::joinEdges(const Flow& g) {
    // This first join keeps the flow's own name; later ones append "+" and g's name.
    if (stage_ == Stage::empty) {
        loadEdges(g.vertexNames(), g.arcs());
        return;
    }
    // Runs before any arc is appended, so a name mismatch throws with this flow unchanged.
    const std::vector<int> at = namesAt(g.vertexNames(), g.name());
    Arcs arcs = g.arcs();
    // With own names a,b,c and g's c,a,b, `at` is {2,0,1}, so g's arc 0->1 becomes 2->0. An empty
    // `at` means the numbering already agrees.
    if (!at.empty()) {
        for (int& v : arcs.heads) v = at.at(static_cast<std::size_t>(v));
        for (int& v : arcs.tails) v = at.at(static_cast<std::size_t>(v));
    }
    appendArcs(std::move(arcs));
    rename(name() + "+" + g.name());
}

// Vertices are joined by name: the vertex of this flow for each of `names` (none when the
// lists are equal), which must be this flow's names in some order.
std::vector<int> Flow::namesAt(const std::vector<std::string>& names, const std::string& other) const {
    const std::vector<std::string>& own = vertexNames();
    if (names == own) return {};
    std::map<std::string, int> index;
    for (std::size_t v = 0; v < own.size(); ++v) index.emplace(own[v], static_cast<int>(v));
    std::vector<int> at;
    for (const std::string& name : names) {
        auto found = index.find(name);
        if (found != index.end()) at.push_back(found->second);
    }
    std::vector<int> sorted = at;
    std::sort(sorted.begin(), sorted.end());
    // A repeated own name shrinks `index`, an unknown name shortens `at`, and a repeated incoming
    // name leaves duplicates in `sorted`. Equal lists returned earlier, so they may hold repeats.
    const bool permutation = names.size() == own.size() && index.size() == own.size() &&
                             at.size() == names.size() && std::unique(sorted.begin(), sorted.end()) == sorted.end();
    if (!permutation) {
        throw Failure(" Vertex names error!\n \n" + name() + ": " + sjoin(own, ',') + "\n" + other + ": " +
                      sjoin(names, ',') + "\n\n");
    }
    return at;
}

void Flow::testInput() const {
    if (name().empty()) {
        throw Failure("\nInput error!  name is nor settled.\n\n");
    }
    if (vertexCount() == 0 || arcCount() == 0) {
        throw Failure("  Load error ").because("a flow without vertices or arcs: some level has no judgements");
    }
}

void Flow::makeFlow() {
    clearDerived();
    // Aggregation changes the arcs, so it must precede the topology built from them.
    if (aggregation() == "sum" || aggregation() == "average") aggregate();
    setTopology();
    testInput();
    setSpanningForest();
    setConnectedComponents();
}

void Flow::clearDerived() {
    // An empty flow stays empty, so a later joinEdges still loads.
    if (stage_ == Stage::made) stage_ = Stage::loaded;
    outStart_.clear();
    outHeads_.clear();
    outWeights_.clear();
    flowDiff_.clear();
    distinctNames_ = true;
    nameOrder_.clear();
    nameRank_.clear();
    trees_.clear();
    localPosition_.clear();
    isolatedVertices_.clear();
    incIdx_.clear();
    solveOutcome_.clear();
    potential_.clear();
    compPotential_.clear();
    compWeight_.clear();
    weight_.clear();
}

void Flow::addArcNoise(const std::vector<double>& noise) {
    addToArcValues(noise);
    const Arcs& a = arcs();
    for (std::size_t e = 0; e < a.size(); ++e) {
        // Weight 2 and noise 0.5 give the head +1 and the tail -1, so the inflows' total is
        // unchanged.
        flowDiff_[static_cast<std::size_t>(a.heads[e])] += a.weight(e) * noise[e];
        flowDiff_[static_cast<std::size_t>(a.tails[e])] -= a.weight(e) * noise[e];
    }
}
