// IndexMultimap: a multimap of int keys to int values held as one vector of pairs in key
// order, for the hierarchy's links (level -> node, parent -> child, child -> parent). A link
// costs 8 bytes instead of a tree node of about 64, and a hierarchy of a million nodes holds
// three tables of a million links. The entries of one key keep the order they were added in,
// as in std::multimap.
//
// Links are added in any key order with add() and put in key order once with sortKeys()
// before the table is read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

class IndexMultimap {
public:
    using value_type = std::pair<int, int>;
    using const_iterator = std::vector<value_type>::const_iterator;

    const_iterator begin() const { return links_.begin(); }
    const_iterator end() const { return links_.end(); }
    std::size_t size() const { return links_.size(); }
    bool empty() const { return links_.empty(); }

    const_iterator lower_bound(int key) const {
        return std::lower_bound(links_.begin(), links_.end(), key, [](const value_type& link, int k) { return link.first < k; });
    }
    const_iterator upper_bound(int key) const {
        return std::upper_bound(links_.begin(), links_.end(), key, [](int k, const value_type& link) { return k < link.first; });
    }
    std::pair<const_iterator, const_iterator> equal_range(int key) const { return {lower_bound(key), upper_bound(key)}; }
    // The key's first link, or end().
    const_iterator find(int key) const {
        const const_iterator first = lower_bound(key);
        return first != end() && first->first == key ? first : end();
    }
    std::size_t count(int key) const {
        const auto [first, last] = equal_range(key);
        return static_cast<std::size_t>(last - first);
    }

    // At the end, whatever the key: sortKeys() before the table is read again.
    void add(int key, int value) { links_.emplace_back(key, value); }
    // Keys that are node indexes (none negative, none far above the count of links) are
    // put in order by counting, else by a stable comparison sort: either keeps the entries
    // of a key in the order they were added.
    void sortKeys() {
        const auto byKey = [](const value_type& a, const value_type& b) { return a.first < b.first; };
        if (std::is_sorted(links_.begin(), links_.end(), byKey)) return;
        const auto [smallest, largest] = std::minmax_element(links_.begin(), links_.end(), byKey);
        if (smallest->first < 0 || static_cast<std::size_t>(largest->first) > 4 * links_.size() + 1024) {
            std::stable_sort(links_.begin(), links_.end(), byKey);
            return;
        }
        std::vector<std::size_t> start(static_cast<std::size_t>(largest->first) + 2, 0);
        for (const value_type& link : links_) ++start[static_cast<std::size_t>(link.first) + 1];
        for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
        std::vector<value_type> sorted(links_.size());
        for (const value_type& link : links_) sorted[start[static_cast<std::size_t>(link.first)]++] = link;
        links_ = std::move(sorted);
    }
    void reserve(std::size_t links) { links_.reserve(links); }
    // Removes one link; the link after it, or end().
    const_iterator erase(const_iterator link) { return links_.erase(link); }

    friend bool operator==(const IndexMultimap& a, const IndexMultimap& b) { return a.links_ == b.links_; }
    friend bool operator!=(const IndexMultimap& a, const IndexMultimap& b) { return !(a == b); }

private:
    std::vector<value_type> links_;
};
