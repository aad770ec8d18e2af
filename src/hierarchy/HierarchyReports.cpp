// Printed reports of a hierarchy: the --print report and its building blocks.
#include <iomanip>
#include <iostream>

#include "hierarchy/Hierarchy.h"
#include "text/maps.h"

// Weights come out as they stand at the call: before solveLevels() the initial ones, afterwards
// the solved ones.
void Hierarchy::printHierarchy() {
    std::cout << "\n  Printing hierarchy... \n" << std::endl;
    std::cout << "  Name: " << name_ << std::endl;
    std::cout << "  Base: " << base_ << std::endl;
    printStructure();
    printChildren({});
    printParents({});
    printPreferences();
    printHierarchyWeights();
    std::cout << "  ... Printing hierarchy done. " << std::endl;
}

void Hierarchy::printStructure() {
    showMMap(structure_, "structure: (lev => nodes)", 10, 2);
}

void Hierarchy::printChildren(std::multimap<int, int> children) {
    std::cout << "    children:  (prnt -> chld)" << std::endl;
    // An empty argument stands for the whole table, so an empty selection can't be shown as empty.
    // The by-value parameter lets the table take its place without touching a caller's map.
    if (children.empty()) children = children_;
    showMMap(children, "children", 10, 2);
}

void Hierarchy::printParents(std::multimap<int, int> parents) {
    std::cout << "    parents:  (prnt -> chld)" << std::endl;
    if (parents.empty()) parents = parents_;
    showMMap(parents, "parents", 10, 2);
}

void Hierarchy::printPreferences() {
    std::cout << "\n  preferences: " << std::endl;
    // Values appear as judged, since loadLevelArcs() applies flow norm and parent weight to a
    // copy.
    for (auto& entry : preferences_) {
        std::cout << "    parent: " << entry.first << std::endl;
        entry.second.showEdgelist(false, 10);
    }
}

void Hierarchy::printHierarchyWeights() {
    std::cout << "   weights (hierarchy):" << std::endl;
    for (int level : levelsIdx_) {
        std::cout << "    level " << level << ": ";
        // operator[] enters 0 for a node that has no weight yet, so printing can add entries and
        // the method can't be const.
        for (int n : getLevelNodes(level)) std::cout << n << "(" << nodeWeights_[n] << ") ";
        std::cout << std::endl;
    }
    std::cout << std::endl;
}

void Hierarchy::showWeights(bool, bool, int width) {
    std::cout << "\n  Weights by levels: (" << name_ << ")\n" << std::endl;
    for (int level : levelsIdx_) {
        // The literal converts to true, which selects keys by position.
        showSortedMap(getLevelWeights(level, "pos"), " Level " + std::to_string(level), width, 10);
    }
}

void Hierarchy::showInitialWeights_pos(int width) {
    // Keys are ordered as text, so 1.10 comes before 1.2. The width pads the name alone, because
    // setw holds for one output only.
    for (const auto& kv : firstlevelWeightsPos_) {
        std::cout << std::setw(width) << positionName(kv.first) << " (" << kv.first << ") -> " << kv.second
                  << std::endl;
    }
}

void Hierarchy::printVertexList(const std::vector<int>& list) const {
    for (int child : list) std::cout << " " << child;
    std::cout << std::endl;
}
