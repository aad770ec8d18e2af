/*
 * A push marks its index in all three levels, and a pop follows the highest set bits from level 2
 * down to the index.
 */
#include "flow/IndexQueue.h"

namespace {

std::size_t words(std::size_t bits) { return bits / 64 + 1; }

std::uint64_t bit(std::size_t index) { return std::uint64_t{1} << (index % 64); }

// Position of the highest set bit of a non-zero word.
std::size_t highest(std::uint64_t word) { return 63 - static_cast<std::size_t>(__builtin_clzll(word)); }

}  // namespace

IndexQueue::IndexQueue(std::size_t size)
    : level0_(words(size), 0), level1_(words(words(size)), 0),
      level2_(words(words(words(size))), 0) {}

void IndexQueue::push(std::size_t index) {
    std::uint64_t& word = level0_[index / 64];
    if (word & bit(index)) return;
    word |= bit(index);
    level1_[index / 64 / 64] |= bit(index / 64);
    level2_[index / 64 / 64 / 64] |= bit(index / 64 / 64);
    if (count_ == 0 || index / (64 * 64 * 64) > top_) top_ = index / (64 * 64 * 64);
    ++count_;
}

std::size_t IndexQueue::popLargest() {
    while (level2_[top_] == 0) --top_;
    // With 4100 the largest, w1 is 0 * 64 + 1, w0 is 1 * 64 + 0 and index is 64 * 64 + 4.
    std::size_t w1 = top_ * 64 + highest(level2_[top_]);
    std::size_t w0 = w1 * 64 + highest(level1_[w1]);
    std::size_t index = w0 * 64 + highest(level0_[w0]);
    level0_[w0] &= ~bit(index);
    // A bit above is cleared only once its whole word is empty, as other indexes may still share
    // it.
    if (level0_[w0] == 0) {
        level1_[w1] &= ~bit(w0);
        if (level1_[w1] == 0) level2_[top_] &= ~bit(w1);
    }
    --count_;
    return index;
}
