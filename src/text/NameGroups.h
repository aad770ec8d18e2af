// NameGroups: names filed under group names (a level's nodes, a parent's children), the
// groups in name order and each group's names in the order they were added. It holds what a
// std::multimap<std::string, std::string> would, as one vector of names per group instead
// of a tree node per name: a chain of a million children costs 32 bytes a name rather
// than a node of about 112.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

using NameGroups = std::map<std::string, std::vector<std::string>>;

// The number of names in all groups.
inline std::size_t nameCount(const NameGroups& groups) {
    std::size_t count = 0;
    for (const auto& group : groups) count += group.second.size();
    return count;
}

// The group names, ascending.
inline std::vector<std::string> groupNames(const NameGroups& groups) {
    std::vector<std::string> names;
    names.reserve(groups.size());
    for (const auto& group : groups) names.push_back(group.first);
    return names;
}
