// Flow construction: loading and joining arcs, attributes, and makeFlow.
#include "flow/Flow.h"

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
        if (vnames_ != g->vnames_) {
            throw Failure(" Vertex names error!\n \n" + getName() + ": " + sjoin(vnames_, ',') + "\n" + g->getName() +
                          ": " + sjoin(g->vnames_, ',') + "\n\n");
        }
        idxin(g->idxin_);
        idxout(g->idxout_);
        df(g->df_);
        status_["join"] = true;
        n = n + "+" + g->getName();
    }
    fname_ = n;
    name_ = n;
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
    cyclePaths_.clear();
    chordComponent_.clear();
}
