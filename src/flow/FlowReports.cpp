// Flow reports: the weights and potentials of each component with its inconsistency
// index, and inspection printers for vertices, components, the spanning forest and cycles.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "flow/Flow.h"
#include "text/maps.h"
#include "text/strings.h"

namespace {

// A vertex named by a position "L.k" is labelled "L.k(k-1)"; any other name labels itself.
std::string vertexLabel(const std::string& name) {
    std::pair<int, int> position = splitPosition(name);
    if (position == std::pair<int, int>(0, 0)) return name;
    return name + "(" + std::to_string(position.second - 1) + ")";
}

// label -> value for one component; when two names give one label the first stays.
std::map<std::string, double> byLabel(const std::map<std::string, double>& values) {
    std::map<std::string, double> labelled;
    // Labels keep the order of the names (a "(" sorts before every digit), so each one
    // is tried at the end first.
    for (const auto& [name, x] : values) labelled.emplace_hint(labelled.end(), vertexLabel(name), x);
    return labelled;
}

// Whether every name is written with digits and "." only. Their labels then sort as the
// names do and are all distinct (a label is its name, or its name and "(k)", and "(" sorts
// before "." and every digit), so the weights print by name with the labels as keys.
bool labelsKeepNameOrder(const std::map<std::string, double>& values) {
    for (const auto& kv : values) {
        if (kv.first.find_first_not_of("0123456789.") != std::string::npos) return false;
    }
    return true;
}

}  // namespace

void Flow::printWeight(const std::string& title, bool sorted, bool extra, int labelWidth,
                       int keyWidth) {
    (void)extra;
    if (!title.empty()) std::cout << title << std::endl;
    for (const auto& entry : compPotential_) {
        const int c = entry.first;
        const std::map<std::string, double>* table = componentWeight(c);
        if (table == nullptr) continue;
        const std::map<std::string, double>& weights = *table;
        std::string label = "Comp_" + std::to_string(c) + " (node -> W)";
        if (sorted && labelsKeepNameOrder(weights)) {
            showSortedMapAs(weights, label, labelWidth, keyWidth, vertexLabel);
        } else if (sorted) {
            showSortedMap(byLabel(weights), label, labelWidth, keyWidth);
        } else {
            showMap(byLabel(weights), label, keyWidth, 8);
        }
        printInconsistency(c, keyWidth - 2);
    }
    std::cout << "\n";
}

void Flow::printPotential(const std::string& title, bool sorted, bool extra, int labelWidth,
                          int keyWidth) {
    (void)extra;
    if (!title.empty()) std::cout << title << std::endl;
    for (const auto& [c, potentials] : compPotential_) {
        std::string label = "Comp_" + std::to_string(c) + " (node -> X)";
        std::map<std::string, double> labelled = byLabel(potentials);
        if (xrange_.first != xrange_.second) affineMapTransform(labelled, xrange_);
        if (sorted) {
            showSortedMap(labelled, label, labelWidth, keyWidth);
        } else {
            showMap(labelled, label, labelWidth, keyWidth);
        }
        printInconsistency(c, keyWidth - 2);
    }
    std::cout << std::endl;
}

void Flow::printVertices() {
    std::map<std::string, int> index = vertexIndex();
    for (const std::string& name : vnames_) std::cout << index[name] << "." << name << ", ";
    std::cout << "\n";
}

void Flow::showComponents() {
    std::cout << "  Showing components:\n";
    for (int c = 1; c <= nComp_; ++c) {
        std::cout << "    " << c << " -> {" << sjoin(components_[c], ',') << "}\n";
    }
    std::cout << "    isolated_vertices: {" << sjoin(isolated_vertices_, ',') << "}\n\n";
}

void Flow::showSpanningForest() {
    std::cout << "# showing spanning forest: ---------------\n";
    for (const auto& [c, tree] : spanningTrees_) {
        tree->index();
        std::cout << "  Component: " << c << " (Spanning tree)\n"
                  << "    chords: [" << sjoin(chords_[c], ',') << "]\n"
                  << "    Nodes:  {" << sjoin(tree->vertices_, ',') << "}\n"
                  << "    Edges:  tail --(edge)--> head" << "\n";
        for (int u : tree->treeArcs_) {
            std::cout << "      " << tree->arcTail_[u] << " --(" << u << ")--> " << tree->arcHead_[u]
                      << "\n";
        }
    }
    std::cout << "# end of spanning forest -----------------\n";
}

void Flow::showCycles() {
    std::cout << "# showing cycles: (chord -> cycle) --------\n"
              << "(chord -> cycle ... node(edge)node )\n";
    for (int c = 1; c <= nComp_; ++c) {
        std::vector<int> chords = chords_[c];
        std::sort(chords.begin(), chords.end());
        for (int u : chords) {
            std::cout << "   " << u << " -> [" << sjoin(basicCycle(u), ',') << "] ... "
                      << cycle2string(u) << "\n";
        }
    }
    std::cout << "# end showing cycles ----------------------\n\n";
}

// The cycle in the orientation of its path notation: the chord's tail, the chord, its
// head, then the tree arcs back to the tail (the walk of basicCycles_ read backwards).
std::string Flow::cycle2string(int u) {
    const std::vector<int>& walk = basicCycle(u);
    const std::vector<std::pair<int, bool>>& notation = cyclePath(u);
    std::ostringstream out;
    if (walk.empty()) return "";
    out << walk.front();
    std::size_t last = walk.size() - 1;
    for (std::size_t k = 0; k < notation.size() && k + 1 <= last; ++k) {
        out << "(" << (notation[k].second ? "" : "-") << notation[k].first << ")"
            << walk[last - (k + 1)];
    }
    return out.str();
}
