/*
 * Prints containers through sjoin as one bracketed line; an empty set gives {}.
 */
#include "text/maps.h"

std::ostream& operator<<(std::ostream& out, const std::set<int>& items) {
    return out << "{" << sjoin(items, ',') << "}\n";
}

std::ostream& operator<<(std::ostream& out, const std::vector<std::string>& items) {
    return out << "[" << sjoin(items, ',') << "]\n";
}
