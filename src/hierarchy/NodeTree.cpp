/*
 * Copies a hierarchy's levels, nodes and child links into structs that own their strings, going
 * level by level and node by node.
 */
#include "hierarchy/NodeTree.h"

#include <algorithm>

#include "hierarchy/Hierarchy.h"

std::vector<TreeLevel> nodeTree(const Hierarchy& h) {
    std::vector<TreeLevel> levels;
    for (int level : h.levels()) {
        TreeLevel entry{level, h.levelName(level), {}};
        for (int node : h.levelNodes(level)) {
            TreeNode tree{h.position(static_cast<std::size_t>(node)), h.nodeName(static_cast<std::size_t>(node)), {}};
            // A local copy, so the reversal below leaves the hierarchy's own order alone.
            std::vector<int> children = h.nodeSuccessors(node);
            std::reverse(children.begin(), children.end());  // stored last given first
            // Children are kept as positions, not nested nodes, so one shared by two parents is
            // listed under both.
            for (int child : children) tree.children.push_back(h.position(static_cast<std::size_t>(child)));
            entry.nodes.push_back(std::move(tree));
        }
        levels.push_back(std::move(entry));
    }
    return levels;
}
