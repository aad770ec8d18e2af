// The hierarchy as the sensitivity analysis sees it: every level below the first as a linear
// basis over its parents' weights, and every node's weight recomputed from the bases, so that
// the last level's potentials can be evaluated for other weights of one parent's children.
#pragma once

#include <string>
#include <vector>

#include "analyses/sensitivityCore.h"
#include "hierarchy/Hierarchy.h"

struct LevelModel {
    int level = 0;
    std::vector<int> nodes;               // vertex -> node (-1: outside a restriction)
    std::vector<std::string> names;       // vertex -> position
    std::vector<int> sources;             // basis column -> parent node
    LevelBasis basis;
    Eigen::VectorXd x;                    // potentials at the current weights
};

struct HierarchyModel {
    std::vector<LevelModel> levels;       // the levels below the first, top first
    std::vector<double> weight;           // node -> current weight
    std::vector<int> levelOf;             // node -> index in levels (-1: first level)
    std::vector<int> vertexOf;            // node -> vertex on its level
    double base = 2;
};

// The model of `h`'s levels, each level's basis aggregated by `aggregation`.
HierarchyModel buildModel(const Hierarchy& h, const std::string& aggregation);

// One parent's children and what the sweep of one of them changes.
struct ParentSweep {
    const HierarchyModel* model = nullptr;
    std::vector<int> children;            // child nodes, ascending
    std::vector<double> current;          // their current weights
    int childLevel = 0;                   // index in model->levels of their level
    // Per level index below the children's level: the children's columns (-1 where a child
    // is not a parent there), the children's current share of the potentials, and the
    // columns whose parents lie between the children's level and that level.
    std::vector<std::vector<int>> childColumns;
    std::vector<Eigen::VectorXd> childPotentials;
    std::vector<std::vector<int>> innerColumns;
};

// The sweep of the children of `parent` (whose children's level is in the model).
ParentSweep prepareSweep(const HierarchyModel& model, const std::vector<int>& children);

// The last level's potentials with child k of the parent at each of the shares.
Eigen::MatrixXd potentialsAt(const ParentSweep& sweep, std::size_t k, const std::vector<double>& shares);
