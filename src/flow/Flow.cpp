// Flow construction: loading and joining arcs, attributes, and makeFlow.
#include "flow/Flow.h"

#include <algorithm>
#include <iostream>

#include "text/Failure.h"
#include "text/strings.h"

Flow::Flow(const std::string& name) : Edgelist(name), fname_(name) {}

std::string Flow::getName() const { return fname_; }



void Flow::loadEdges(const std::shared_ptr<Edgelist>& e) {
    loadEdges(e->vnames_, e->idxin_, e->idxout_, e->df_);
}

void Flow::loadEdges(std::vector<std::string> names, const std::vector<int>& heads,
                     const std::vector<int>& tails, const std::vector<double>& values) {
    addNodes(std::move(names));
    idxin(heads);
    idxout(tails);
    df(values);
    checkEdgelist();
    status_["edges"] = true;
}

void Flow::joinEdges(const std::shared_ptr<Flow>& g) {
    std::string n = getName();
    if (!status_["edges"]) {
        loadEdges(g->vnames_, g->idxin_, g->idxout_, g->df_);
    } else {
        const std::vector<int> at = namesAt(g->vnames_, g->getName());
        std::vector<int> heads = g->idxin_;
        std::vector<int> tails = g->idxout_;
        if (!at.empty()) {
            for (int& v : heads) v = at.at(static_cast<std::size_t>(v));
            for (int& v : tails) v = at.at(static_cast<std::size_t>(v));
        }
        idxin(heads);
        idxout(tails);
        df(g->df_);
        status_["join"] = true;
        n = n + "+" + g->getName();
    }
    fname_ = n;
    name_ = n;
}

// Vertices are joined by name: the vertex of this flow for each of `names` (none when the
// lists are equal), which must be this flow's names in some order.
std::vector<int> Flow::namesAt(const std::vector<std::string>& names, const std::string& other) const {
    if (names == vnames_) return {};
    std::map<std::string, int> index;
    for (std::size_t v = 0; v < vnames_.size(); ++v) index.emplace(vnames_[v], static_cast<int>(v));
    std::vector<int> at;
    for (const std::string& name : names) {
        auto found = index.find(name);
        if (found != index.end()) at.push_back(found->second);
    }
    std::vector<int> sorted = at;
    std::sort(sorted.begin(), sorted.end());
    const bool permutation = names.size() == vnames_.size() && index.size() == vnames_.size() &&
                             at.size() == names.size() && std::unique(sorted.begin(), sorted.end()) == sorted.end();
    if (!permutation) {
        throw Failure(" Vertex names error!\n \n" + getName() + ": " + sjoin(vnames_, ',') + "\n" + other +
                      ": " + sjoin(names, ',') + "\n\n");
    }
    return at;
}

void Flow::testInput() {
    if (getName().empty()) {
        throw Failure("\nInput error!  name is nor settled.\n\n");
    }
    if (Nnum_ == 0 || Enum_ == 0) {
        throw Failure("  Load error ").because("a flow without vertices or arcs: some level has no judgements");
    }
}

void Flow::makeFlow() {
    clearDerived();
    if (flownorm_ > 0) normalize(flownorm_);
    if (aggmethod_ == "sum" || aggmethod_ == "average") aggregate();
    setTopology();
    testInput();
    setSpanningForest();
    setConnectedComponents();
    loaded_["make"] = true;
}

void Flow::clearDerived() {
    outStart_.clear();
    outHeads_.clear();
    nComp_ = 1;
    distinctNames_ = true;
    nameOrder_.clear();
    nameRank_.clear();
    spanningTrees_.clear();
    components_.clear();
    isolatedVertices_.clear();
    chords_.clear();
    basicCycles_.clear();
    compPotential_.clear();
    compWeight_.clear();
    potential_.clear();
    weight_.clear();
    flowDiff_.clear();
    localPosition_.clear();
    incIdx_.clear();
    solveOutcome_.clear();
    cyclePaths_.clear();
    chordComponent_.clear();
}
