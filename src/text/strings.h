// String helpers used across korvan: joining containers into text, printing lists,
// reading the keys and values of multimaps, and splitting a position "L.k".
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

// The values stored under `key`, in insertion order; empty when the key is absent.
template <typename K, typename V>
std::vector<V> getKeyValues(const std::multimap<K, V>& mm, const K& key) {
    std::vector<V> values;
    auto range = mm.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
    return values;
}

// Reads "L.k" into (L, k): each piece read as a leading decimal integer ("12.4x" gives
// (12, 4)). A text without "." or with a piece that does not begin with a number gives (0, 0).
std::pair<int, int> splitPosition(const std::string& text);

// Reads a position written exactly as the structure writes it ("L.k": decimal numbers
// without sign or leading zero). False for any other text.
bool canonicalPosition(const std::string& text, int& level, int& place);

// The places 1 .. n in the order of their decimal texts (1, 10, 11, ..., 2, 3, ...): the
// order in which the positions "L.k" of one level sort as texts.
std::vector<int> placesInTextOrder(int n);
