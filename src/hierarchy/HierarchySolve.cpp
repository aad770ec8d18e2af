// Loading a hierarchy from its description file, and the top-down solution.
#include <iostream>

#include "hierarchy/Hierarchy.h"
#include "input/TxtHier.h"
#include "text/maps.h"
#include "text/numbers.h"
#include "text/stop.h"

void Hierarchy::loadTxt(bool quiet) {
    TxtHier text(fileName_);
    text.loadText(quiet);
    name_ = text.name_;
    if (!text.base_.empty()) base_ = leadingDouble(text.base_);
    setStructure(text.s_levels_, text.structure_, quiet);
    setChildren(text.children_, quiet);
    loadTxtWeights(text.initWeights_, quiet);
    setInitialFnorm(text.flownorm_, quiet);
    setHtype(text.htype_);
    if (!text.aggregation_.empty()) aggmethod_ = text.aggregation_;
    if (!quiet) {
        std::cout << "   - aggregation ... " << aggmethod_;
        if (!aggmethod_.empty()) std::cout << " ... Ok!" << std::endl;
    }
    setLevelParents(quiet);
    setPreferences(text.preferences_, text.children_, quiet);
    if (!quiet) {
        checkHierarchy(true);
        std::cout << "  Hierarchy '" << name_ << "' is loaded." << std::endl << std::endl;
    }
}

// Joins the preferences of every parent of `level`, each scaled by the parent's weight
// (after its flow norm), into one flow on all positions of the level, made and solved.
// The vertices are those of the parents' edge lists: every position of the level in the
// hierarchy the preferences were read from. For a loaded hierarchy that is its own level;
// a restricted hierarchy thereby keeps the full level's numbering that its copied edge
// lists use, and the nodes outside it stay isolated.
std::shared_ptr<Flow> Hierarchy::makeLevelFlow(int level) {
    const std::string name = "lev_" + std::to_string(level) + ":";
    auto flow = std::make_shared<Flow>(name);
    flow->setAggmethod(aggmethod_);
    loadLevelArcs(level, *flow);
    flow->makeFlow();
    if (!(base_ > 1)) {
        std::cout << "Base should be > 1.\n";
        stop(1);
    }
    flow->base_ = base_;
    flow->solve(true);
    return flow;
}

// The joined arcs are gathered here, so that they are freed before the flow is made.
void Hierarchy::loadLevelArcs(int level, Flow& flow) {
    std::vector<std::string> names;
    std::vector<int> heads;
    std::vector<int> tails;
    std::vector<double> values;
    auto parents = levelParents_.find(level);
    if (parents != levelParents_.end()) {
        for (int parent : parents->second) {
            double weight = nodeWeights_[parent];
            auto arcs = preferences_.find(parent);
            if (arcs == preferences_.end()) continue;  // a parent without preferences adds no arc
            const Edgelist& list = arcs->second;
            // Every parent's values are scaled on a copy of its values alone.
            auto norm = fnorm_.find(parent);
            std::vector<double> scaled =
                norm != fnorm_.end() && norm->second > 0 ? list.normalizedValues(norm->second) : list.df_;
            for (double& f : scaled) f *= weight;
            if (names.empty()) names = list.vnames_;
            heads.insert(heads.end(), list.idxin_.begin(), list.idxin_.end());
            tails.insert(tails.end(), list.idxout_.begin(), list.idxout_.end());
            values.insert(values.end(), scaled.begin(), scaled.end());
        }
    }
    if (names.empty()) names = getLevelNodesPosition(level);
    flow.loadEdges(std::move(names), heads, tails, values);
}

void Hierarchy::solve(bool quiet) {
    normalizeInitialWeights();
    for (int level : levelsIdx_) {
        if (level == firstLevel_) {
            if (quiet) continue;
            if (root_.empty()) {
                showMap(firstlevelWeightsPos_, "init.weight", 13, 7);
            } else {
                std::cout << " init.weight:\n    " << root_ << " -> " << firstlevelWeightsPos_[root_] << std::endl;
            }
            if (!fnormPos_.empty()) showMap(fnormPos_, "flow.norm", 11, 7);
            continue;
        }
        if (!quiet) std::cout << "\n  Level " << level << ". " << levelNames_[level] << std::endl;
        std::shared_ptr<Flow> flow = makeLevelFlow(level);
        const bool last = level == lastLevel_;
        if (!last || lastLevelTables_) setLevelWeights(level, flow->weight_);
        if (!quiet) flow->printWeight("    Weights:", true, true, 22, 12);
        if (last) {
            if (lastLevelTables_) setLastlevelWeights();
            lastLevelFlow_ = flow;
        }
    }
}
