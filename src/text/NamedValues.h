// NamedValues: a table of name -> value in name order, held as one vector of pairs: the
// weights and potentials of a solved flow, by vertex name. An entry costs 40 bytes instead of
// a tree node of about 80, and a flow of a million vertices holds two such tables. Read like
// a std::map<std::string, double>; built in name order, which is how the solvers produce the
// values (an entry out of order is put in place, at the cost of moving the ones after it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class NamedValues {
public:
    using key_type = std::string;
    using mapped_type = double;
    using value_type = std::pair<std::string, double>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    NamedValues() = default;
    // The entries as if assigned one by one in the given order: of two with one name, the
    // later one stays.
    explicit NamedValues(std::vector<value_type> entries) : entries_(std::move(entries)) {
        std::stable_sort(entries_.begin(), entries_.end(), [](const value_type& a, const value_type& b) { return a.first < b.first; });
        auto kept = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            auto next = std::next(it);
            if (next != entries_.end() && next->first == it->first) continue;  // a later one follows
            if (kept != it) *kept = std::move(*it);
            ++kept;
        }
        entries_.erase(kept, entries_.end());
    }
    std::map<std::string, double> toMap() const { return {entries_.begin(), entries_.end()}; }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    void reserve(std::size_t entries) { entries_.reserve(entries); }

    const_iterator find(const std::string& name) const {
        const auto at = lowerBound(name);
        return at != end() && at->first == name ? at : end();
    }
    iterator find(const std::string& name) {
        const auto at = lowerBound(name);
        return at != end() && at->first == name ? at : end();
    }
    std::size_t count(const std::string& name) const { return find(name) == end() ? 0 : 1; }
    double at(const std::string& name) const {
        const auto found = find(name);
        if (found == end()) throw std::out_of_range("NamedValues::at: " + name);
        return found->second;
    }
    // The name's value, a 0 put in place for a new name. Constant time for a name after
    // every name held.
    double& operator[](const std::string& name) {
        if (entries_.empty() || entries_.back().first < name) return entries_.emplace_back(name, 0.0).second;
        auto at = lowerBound(name);
        if (at == entries_.end() || at->first != name) at = entries_.emplace(at, name, 0.0);
        return at->second;
    }

    friend bool operator==(const NamedValues& a, const NamedValues& b) { return a.entries_ == b.entries_; }
    friend bool operator!=(const NamedValues& a, const NamedValues& b) { return !(a == b); }

private:
    const_iterator lowerBound(const std::string& name) const {
        return std::lower_bound(entries_.begin(), entries_.end(), name, [](const value_type& entry, const std::string& n) { return entry.first < n; });
    }
    iterator lowerBound(const std::string& name) {
        return std::lower_bound(entries_.begin(), entries_.end(), name, [](const value_type& entry, const std::string& n) { return entry.first < n; });
    }

    std::vector<value_type> entries_;
};
