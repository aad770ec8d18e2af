// String helpers used across korvan: joining containers into text, and reading the keys
// and values of multimaps.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Joins the elements with `sep` between them, in the container's order, written with
// the stream's default formatting (doubles with 6 significant digits).
template <typename Container>
std::string sjoin(const Container& items, char sep) {
    std::ostringstream out;
    bool first = true;
    for (const auto& item : items) {
        if (!first) out << sep;
        out << item;
        first = false;
    }
    return out.str();
}

// The distinct keys of a multimap, in ascending order.
template <typename K, typename V>
std::vector<K> getMMapKeys(const std::multimap<K, V>& mm) {
    std::vector<K> keys;
    for (auto it = mm.begin(); it != mm.end(); it = mm.upper_bound(it->first)) {
        keys.push_back(it->first);
    }
    return keys;
}

