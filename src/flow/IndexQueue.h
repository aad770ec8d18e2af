// IndexQueue: a set of indexes in [0, size) taken out largest first. The spanning forest
// walks arcs from the highest index down, pass after pass; this queue gives it the next
// arc in constant time per operation where a binary heap costs a logarithm and a cache
// miss per level. Bits of three levels: bit i of level 0 marks index i, bit j of level 1
// marks a non-empty word j of level 0, and likewise for level 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IndexQueue {
public:
    explicit IndexQueue(std::size_t size);

    bool empty() const { return count_ == 0; }
    // Adds `index` (below the size); adding an index already present changes nothing.
    void push(std::size_t index);
    // Removes and returns the largest index; the queue must not be empty.
    std::size_t popLargest();

private:
    std::vector<std::uint64_t> level0_;
    std::vector<std::uint64_t> level1_;
    std::vector<std::uint64_t> level2_;
    std::size_t count_ = 0;
    std::size_t top_ = 0;  // no word of level 2 above this one is non-empty
};
