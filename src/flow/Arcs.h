// Arcs: the arcs of a directed multigraph as three parallel lists. Arc i runs from tails[i]
// to heads[i] with value values[i]: the head is preferred to the tail with that intensity (a
// negative value is the reversed arc). Edge lists, flows, the diagnostics and the weight
// sweeps all keep their arcs in this form.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

struct Arcs {
    std::vector<int> tails;
    std::vector<int> heads;
    std::vector<double> values;

    std::size_t size() const { return heads.size(); }
    bool empty() const { return heads.empty(); }
    void reserve(std::size_t n) {
        tails.reserve(n);
        heads.reserve(n);
        values.reserve(n);
    }
    void push(int tail, int head, double value) {
        tails.push_back(tail);
        heads.push_back(head);
        values.push_back(value);
    }
    // Appends the other arcs; the first ones appended to empty lists are moved in.
    void append(Arcs&& other) {
        if (empty() && values.empty()) {
            *this = std::move(other);
            return;
        }
        tails.insert(tails.end(), other.tails.begin(), other.tails.end());
        heads.insert(heads.end(), other.heads.begin(), other.heads.end());
        values.insert(values.end(), other.values.begin(), other.values.end());
    }
    void append(const Arcs& other) {
        tails.insert(tails.end(), other.tails.begin(), other.tails.end());
        heads.insert(heads.end(), other.heads.begin(), other.heads.end());
        values.insert(values.end(), other.values.begin(), other.values.end());
    }
};
