#include "hierarchy/Hierarchy.h"

#include <iostream>

#include "text/numbers.h"
#include "text/stop.h"
#include "text/strings.h"
#include "text/texS.h"

Hierarchy::Hierarchy(std::string fileName) : fileName_(std::move(fileName)) {}

void Hierarchy::setBase(const std::string& text, bool quiet) {
    if (text.empty()) return;
    base_ = leadingDouble(text);
    if (!quiet) std::cout << "  - base (new value)= " << base_;
}

void Hierarchy::setBase(double value, bool quiet) {
    if (!(value > 0)) return;
    base_ = value;
    if (!quiet) std::cout << "  - base (new value)= " << base_;
}

void Hierarchy::setName(const std::string& name, bool quiet) {
    name_ = name;
    if (!quiet) std::cout << "   - name ... " << name_ << std::endl;
}

void Hierarchy::setRoot(const std::string& root, bool quiet) {
    root_ = root;
    if (!quiet) std::cout << "   - root ... " << root_ << std::endl;
}

void Hierarchy::setAggmethod(const std::string& method, bool quiet) {
    if (!method.empty()) aggmethod_ = method;
    if (quiet) return;
    std::cout << "   - aggregation ... " << aggmethod_;
    if (!aggmethod_.empty()) std::cout << " ... Ok!" << std::endl;
}

void Hierarchy::setHtype(const std::string& type) {
    warnInvalidHtype(type);
    htype_ = type;
}

void Hierarchy::warnInvalidHtype(const std::string& type) const {
    bool valid = false;
    for (const auto& t : htypes_) valid = valid || t == type;
    if (!valid) {
        std::cout << "  htype '" << type << "' is not a valid type. " << std::endl;
        std::cout << "  Valid types are: [" << sjoin(htypes_, ',') << "]" << std::endl;
    }
}

std::string Hierarchy::getLevelName(int level) const {
    auto it = levelNames_.find(level);
    return it == levelNames_.end() ? std::string() : it->second;
}

std::vector<int> Hierarchy::getLevelNodes(int level) const {
    return getKeyValues(structure_, level);
}

std::vector<std::string> Hierarchy::getLevelNodesPosition(int level) const {
    std::vector<std::string> positions;
    for (int node : getLevelNodes(level)) positions.push_back(idx2pos_.at(node));
    return positions;
}

void Hierarchy::setNodesNumber(const std::multimap<std::string, std::string>& structure) {
    nodesNumber_ = static_cast<int>(structure.size());
    for (int i = 0; i < nodesNumber_; ++i) nodes_.push_back(i);
}

std::vector<int> Hierarchy::nodeSuccessors(const int& node) const {
    if (node < 0 || node >= static_cast<int>(vertexList_.size())) return {};
    return vertexList_[node];
}

int Hierarchy::pos2ilev(const std::string& pos) const {
    std::vector<std::string> parts = texS(pos).split('.');
    int level = 0;
    if (!parts.empty()) leadingInt(parts[0], level);
    return level;
}

int Hierarchy::pos2inode(const std::string& pos) const {
    std::vector<std::string> parts = texS(pos).split('.');
    int place = 0;
    if (parts.size() > 1) leadingInt(parts[1], place);
    return place;
}

// Exactly two parts joined by ".", each a whole decimal integer.
void Hierarchy::checkPositionStructure(const std::string& pos) const {
    std::vector<std::string> parts = texS(pos).split('.');
    int number = 0;
    if (parts.size() != 2 || !wholeInt(parts[0], number) || !wholeInt(parts[1], number)) {
        std::cout << "\n   Input error! Position = " << pos << std::endl;
        stop(1);
    }
}

void Hierarchy::checkPositionExistence(const std::string& pos) const {
    int level = pos2ilev(pos);
    int place = pos2inode(pos);
    if (level < 1 || level > static_cast<int>(levelsIdx_.size())) {
        std::cout << "  Level '" << level << "' does not exists. \n";
        stop(1);
    }
    // Places are numbered 1, 2, ... within a level, so place k exists when the position
    // "L.k" of the k-th node does (a lookup, not a walk over the level's nodes).
    if (place < 1 || positionIndex(std::to_string(level) + "." + std::to_string(place)) < 0) {
        std::cout << "  Position '" << pos << "' does not exists.\n";
        stop(1);
    }
}

int Hierarchy::positionIndex(const std::string& pos) const {
    int level = 0;
    int place = 0;
    if (!canonicalPosition(pos, level, place) || static_cast<std::size_t>(level) + 1 >= levelStart_.size()) {
        return -1;
    }
    if (place > levelStart_[level + 1] - levelStart_[level]) return -1;
    // A restriction holds only some of the numbered nodes: the others have no position.
    const std::size_t node = static_cast<std::size_t>(levelStart_[level]) + place - 1;
    return node < idx2pos_.size() && idx2pos_[node] == pos ? static_cast<int>(node) : -1;
}

const std::string& Hierarchy::positionName(const std::string& pos) const {
    static const std::string none;
    const int node = positionIndex(pos);
    return node >= 0 && static_cast<std::size_t>(node) < idx2name_.size() ? idx2name_[node] : none;
}

int Hierarchy::nodeIndex(const std::string& pos) const {
    // A node's own position "L.k" passes both checks, so they run only for other texts.
    const int node = positionIndex(pos);
    if (node >= 0) return node;
    checkPositionStructure(pos);
    checkPositionExistence(pos);
    // Passes the checks but is not written as a node's position (2.01, 1.02).
    std::cout << "  Position '" << pos << "' does not exists.\n";
    stop(1);
}
