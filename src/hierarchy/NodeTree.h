// The hierarchy's structure as data, for the formats that draw it: every level, top first,
// with its nodes in place order and each node's children by position.
#pragma once

#include <string>
#include <vector>

class Hierarchy;

struct TreeNode {
    std::string position;                 // "L.k"
    std::string name;
    std::vector<std::string> children;    // the children's positions, in the order given
};

struct TreeLevel {
    int level = 0;                        // level number, from 1
    std::string name;
    std::vector<TreeNode> nodes;          // in place order
};

// The levels and child links of a loaded hierarchy.
std::vector<TreeLevel> nodeTree(const Hierarchy& h);
