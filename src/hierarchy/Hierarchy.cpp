#include "hierarchy/Hierarchy.h"

#include "text/Failure.h"
#include "text/strings.h"
#include "text/Position.h"

namespace {

const std::vector<std::string> kHtypes{"top-down", "dual", "abc"};

}  // namespace

Hierarchy::Hierarchy(std::string file) : file_(std::move(file)) {}

std::string Hierarchy::invalidHtypeMessage(const std::string& type) {
    for (const auto& valid : kHtypes) {
        if (valid == type) return "";
    }
    return "  htype '" + type + "' is not a valid type. \n  Valid types are: [" + sjoin(kHtypes, ',') + "]\n";
}

void Hierarchy::setHtype(const std::string& type) {
    std::string message = invalidHtypeMessage(type);
    if (!message.empty()) loadMessages_.push_back(std::move(message));
    htype_ = type;
}

std::string Hierarchy::levelName(int level) const {
    auto it = levelNames_.find(level);
    return it == levelNames_.end() ? std::string() : it->second;
}

std::vector<int> Hierarchy::levelNodes(int level) const {
    std::vector<int> nodes;
    const auto [first, last] = structure_.equal_range(level);
    nodes.reserve(static_cast<std::size_t>(last - first));
    for (auto link = first; link != last; ++link) nodes.push_back(link->second);
    return nodes;
}

// The texts of `table` for the nodes of `level`, in node order.
static std::vector<std::string> levelTexts(const IndexMultimap& structure, int level, const std::vector<std::string>& table) {
    const auto [first, last] = structure.equal_range(level);
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(last - first));
    for (auto link = first; link != last; ++link) texts.push_back(table.at(static_cast<std::size_t>(link->second)));
    return texts;
}

std::vector<std::string> Hierarchy::levelNodePositions(int level) const { return levelTexts(structure_, level, idx2pos_); }

std::vector<std::string> Hierarchy::levelNodeNames(int level) const { return levelTexts(structure_, level, idx2name_); }

std::vector<int> Hierarchy::nodeSuccessors(int node) const {
    const auto [first, last] = children_.equal_range(node);
    std::vector<int> children;
    children.reserve(static_cast<std::size_t>(last - first));
    for (auto link = last; link != first;) children.push_back((--link)->second);
    return children;
}

int Hierarchy::childLevel(int parent) const {
    auto level = childLevel_.find(parent);
    return level == childLevel_.end() ? 0 : level->second;
}

const std::set<int>& Hierarchy::levelParents(int level) const {
    static const std::set<int> none;
    auto parents = levelParents_.find(level);
    return parents == levelParents_.end() ? none : parents->second;
}

// Exactly two parts joined by ".", each a whole decimal integer.
void Hierarchy::checkPositionStructure(const std::string& pos) const {
    if (!readPosition(pos)) {
        throw Failure("\n   Input error! Position = " + pos + "\n", Channel::out, pos);
    }
}

void Hierarchy::checkPositionExistence(const std::string& pos) const {
    const Position position = readPosition(pos).value_or(Position{});
    const int level = position.level;
    const int place = position.place;
    if (level < 1 || level > static_cast<int>(levels_.size())) {
        throw Failure("  Level '" + std::to_string(level) + "' does not exists. \n", Channel::out, pos);
    }
    // Places are numbered 1, 2, ... within a level, so place k exists when the position
    // "L.k" of the k-th node does (a lookup, not a walk over the level's nodes).
    if (place < 1 || positionIndex(formatPosition(position)) < 0) {
        throw Failure("  Position '" + pos + "' does not exists.\n", Channel::out, pos);
    }
}

int Hierarchy::positionIndex(const std::string& pos) const {
    const std::optional<Position> position = parsePosition(pos);
    if (!position || static_cast<std::size_t>(position->level) + 1 >= levelStart_.size()) return -1;
    const int level = position->level;
    const int place = position->place;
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
    throw Failure("  Position '" + pos + "' does not exists.\n", Channel::out, pos);
}
