// Numeric and map helpers: normalising weight maps, the distance between two weight
// maps, rescaling map values, deleting vector elements, and the two-column console
// tables that every report uses.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "text/numbers.h"
#include "text/Failure.h"
#include "text/strings.h"
#include "text/Threads.h"

// "{", the elements joined by ",", "}" and a newline.
std::ostream& operator<<(std::ostream& out, const std::set<int>& items);
// "[", the elements joined by ",", "]" and a newline.
std::ostream& operator<<(std::ostream& out, const std::vector<std::string>& items);

// Assigns `value` to `key`, trying first the position `hint`; returns the position just
// after the entry. Feeding it its own result assigns keys that arrive in ascending order
// (as from another ordered map) in constant time each, any others in logarithmic time.
template <typename K, typename V>
typename std::map<K, V>::iterator assignAt(std::map<K, V>& m, typename std::map<K, V>::iterator hint,
                                           const K& key, const V& value) {
    return std::next(m.insert_or_assign(hint, key, value));
}

// Assigns the entries to `m` as if one by one in the given order (of two entries with one
// key the later one stays), after sorting them by key: each then goes in right after the
// one before, instead of being placed by a search.
template <typename K, typename V>
void assignInKeyOrder(std::map<K, V>& m, std::vector<std::pair<K, V>> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto next = m.begin();
    for (const auto& [key, value] : entries) next = assignAt(m, next, key, value);
}

// The entry of `key` (m.end() when absent), looked for first in the few entries from
// `from` on: keys asked in ascending order, as when walking another ordered table, are
// then found in constant time each; any other key by a full search.
template <typename Map, typename Iterator>
Iterator findFrom(Map& m, Iterator from, const typename Map::key_type& key) {
    for (int step = 0; step < 4 && from != m.end(); ++step, ++from) {
        if (from->first == key) return from;
        if (key < from->first) break;
    }
    return m.find(key);
}

// Divides every value by the sum of the values (no guard: a zero sum gives non-finite values).
template <typename K>
void normalizeWeights(std::map<K, double>& weights) {
    double sum = 0;
    for (const auto& kv : weights) sum += kv.second;
    for (auto& kv : weights) kv.second = kv.second / sum;
}

// Euclidean distance over the keys of `a`; a key missing from `b` is added to it with 0.
// A NaN in `b` fails with " euclideanDistance() Error! ".
inline double euclideanDistance(std::map<std::string, double>& a, std::map<std::string, double>& b) {
    double sum = 0;
    for (const auto& kv : a) {
        double other = b[kv.first];
        if (std::isnan(other)) throw Failure(" euclideanDistance() Error! \n");
        sum += (kv.second - other) * (kv.second - other);
    }
    return std::sqrt(sum);
}

// Optional label right-aligned in `labelWidth` and ":", then "key -> value" per entry.
template <typename K, typename V>
void showMap(std::ostream& out, const std::map<K, V>& m, const std::string& label, int labelWidth, int keyWidth) {
    if (!label.empty()) out << std::setw(labelWidth) << label << ":\n";
    for (const auto& kv : m) out << std::setw(keyWidth) << kv.first << " -> " << kv.second << "\n";
}

// Label right-aligned in keyWidth + padWidth and "::", then per distinct key its values.
template <typename MultiMap>
void showMMap(std::ostream& out, const MultiMap& mm, const std::string& label, int keyWidth,
              int padWidth) {
    out << std::setw(keyWidth + padWidth) << label << "::\n";
    for (auto it = mm.begin(); it != mm.end();) {
        auto end = mm.upper_bound(it->first);
        out << std::setw(keyWidth) << it->first << " => ";
        for (; it != end; ++it) out << it->second << " ";
        out << "\n";
    }
}

// showMMap's lines for names filed in groups (a map of vectors).
template <typename K, typename V>
void showMMap(std::ostream& out, const std::map<K, std::vector<V>>& groups, const std::string& label, int keyWidth,
              int padWidth) {
    out << std::setw(keyWidth + padWidth) << label << "::\n";
    for (const auto& [key, values] : groups) {
        if (values.empty()) continue;
        out << std::setw(keyWidth) << key << " => ";
        for (const V& value : values) out << value << " ";
        out << "\n";
    }
}

// std::stable_sort, the halves of a long range sorted side by side and then merged (a merge
// keeps the first half's element first among equals, so the order is the same).
template <typename It, typename Less>
void stableSortSideBySide(It first, It last, const Less& less) {
    if (last - first < (1 << 16)) {
        std::stable_sort(first, last, less);
        return;
    }
    const It middle = first + (last - first) / 2;
    sideBySide(true, [&] { std::stable_sort(first, middle, less); }, [&] { std::stable_sort(middle, last, less); });
    std::inplace_merge(first, middle, last, less);
}

// Like showMap with the label followed by " (sorted):", largest value first; equal
// values stand in descending key order; every key printed as keyText(key). For texts
// that sort as the keys do, the lines are those of showSortedMap on the map keyed by the
// texts, without building that map.
template <typename Table, typename KeyText>
void showSortedMapAs(std::ostream& out, const Table& m, const std::string& label,
                     int labelWidth, int keyWidth, KeyText keyText) {
    if (!label.empty()) out << std::setw(labelWidth) << label << " (sorted):\n";
    if (m.empty()) return;
    // Values descending, equal values by key descending. The entries are taken in
    // descending key order and sorted stably by value alone: equal values (such as the
    // many weights that underflow to 0) then keep that order without comparing keys, and
    // no key is copied.
    using Entry = typename Table::value_type;
    std::vector<std::pair<double, const Entry*>> entries;
    entries.reserve(m.size());
    for (auto kv = std::make_reverse_iterator(m.end()); kv != std::make_reverse_iterator(m.begin()); ++kv) {
        entries.emplace_back(kv->second, &*kv);
    }
    // A NaN value (a degenerate flow) sorts after every number, so the order stays strict.
    stableSortSideBySide(entries.begin(), entries.end(), [](const auto& x, const auto& y) {
        bool xnan = std::isnan(x.first);
        bool ynan = std::isnan(y.first);
        if (xnan != ynan) return ynan;
        return !xnan && x.first > y.first;
    });
    // Each line written whole, as the stream in its default state would format it.
    const bool plain = out.precision() == 6 && out.fill() == ' ' &&
                       (out.flags() & ~(std::ios_base::dec | std::ios_base::skipws)) == 0;
    std::string line;
    for (const auto& e : entries) {
        if (!plain) {
            out << std::setw(keyWidth) << keyText(e.second->first) << " -> " << e.first << "\n";
            continue;
        }
        auto&& key = keyText(e.second->first);
        line.assign(key.size() < static_cast<std::size_t>(std::max(keyWidth, 0)) ? keyWidth - key.size() : 0, ' ');
        line += key;
        line += " -> ";
        appendNumber(line, e.first);
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

// Like showMap with the label followed by " (sorted):", largest value first; equal
// values stand in descending key order.
inline void showSortedMap(std::ostream& out, const std::map<std::string, double>& m, const std::string& label,
                          int labelWidth, int keyWidth) {
    showSortedMapAs(out, m, label, labelWidth, keyWidth,
                    [](const std::string& key) -> const std::string& { return key; });
}
