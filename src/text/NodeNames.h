// NodeNames: the nodes of a hierarchy by name, for a text written where a position belongs
// (a parent, a child, an initial weight, a flow norm, an arc's end). A text that reads as a
// position is a position; any other stands for the node of that name when exactly one node
// of the hierarchy has it. The hierarchy file's reader resolves its sections' texts and the
// hierarchy its arcs' ends through this one class, so a run and --check read alike; both
// build it only once a text is not a position, so a file written by positions pays nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/Position.h"

class NodeNames {
public:
    // From every node's name and position, and the number of places of each level (level L
    // at [L - 1]).
    NodeNames(std::vector<std::pair<std::string, Position>> nodes, std::vector<int> levelSizes);

    // The positions of the nodes named `name`, ascending.
    std::vector<Position> named(std::string_view name) const;
    // The position `text` stands for, as text: `text` itself when it reads as a position
    // (readPosition), or when it names no node and looks like a mistyped position (it holds
    // a "." or no letter), so that the position's own checks report it; else the position
    // of the one node named `text`. Fails (a Failure about `text`, to be located by the
    // caller) for a position that no node has while a node is named `text` (the message
    // gives that node's position), for a name of several nodes (giving their positions),
    // and for a name of none (giving the nearest names).
    std::string resolve(const std::string& text) const;

private:
    bool exists(const Position& position) const;
    // The names within a few edits of `text` (ignoring ASCII case), nearest first, at most
    // five; none for a text of more than 100 bytes.
    std::vector<std::pair<std::string, Position>> nearest(const std::string& text) const;

    std::vector<std::pair<std::string, Position>> nodes_;  // by name, then by position
    std::vector<int> levelSizes_;                          // places of level L at [L - 1]
};
