// Arcs: the arcs of a directed multigraph as three parallel lists. Arc i runs from tails[i]
// to heads[i] with value values[i]: the head is preferred to the tail with that intensity (a
// negative value is the reversed arc). Edge lists, flows, the diagnostics and the weight
// sweeps all keep their arcs in this form. An arc may carry an observation weight (a table's
// row weight: the arc counts as that many copies of itself in the least-squares fit); the
// weights are held only when some arc has one, so that unweighted arcs cost nothing more.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

struct Arcs {
    std::vector<int> tails;
    std::vector<int> heads;
    std::vector<double> values;
    std::vector<double> weights{};  // by arc; empty: every arc weighs 1

    std::size_t size() const { return heads.size(); }
    bool empty() const { return heads.empty(); }
    bool weighted() const { return !weights.empty(); }
    double weight(std::size_t i) const { return weights.empty() ? 1.0 : weights[i]; }
    void reserve(std::size_t n) {
        tails.reserve(n);
        heads.reserve(n);
        values.reserve(n);
    }
    void push(int tail, int head, double value, double weight = 1) {
        if (weight != 1 || weighted()) {
            weights.resize(size(), 1.0);
            weights.push_back(weight);
        }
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
        append(static_cast<const Arcs&>(other));
    }
    void append(const Arcs& other) {
        if (other.weighted() || weighted()) {
            weights.resize(size(), 1.0);
            if (other.weighted()) {
                weights.insert(weights.end(), other.weights.begin(), other.weights.end());
            } else {
                weights.resize(size() + other.size(), 1.0);
            }
        }
        tails.insert(tails.end(), other.tails.begin(), other.tails.end());
        heads.insert(heads.end(), other.heads.begin(), other.heads.end());
        values.insert(values.end(), other.values.begin(), other.values.end());
    }
};
