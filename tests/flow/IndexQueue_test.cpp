/*
 * Checks IndexQueue as a set of indexes that hands back its largest member first. One test runs it
 * in step with a std::set through random operations and then drains both; the other reuses an
 * emptied queue.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "flow/IndexQueue.h"

// Random pushes and pops over all three bit levels, checked against an ordered set.
TEST(IndexQueue, PopsLargestFirstLikeAnOrderedSet) {
    // 524305 indexes, so the range does not end on a multiple of 64.
    const std::size_t size = 64 * 64 * 64 * 2 + 17;
    IndexQueue queue(size);
    std::set<std::size_t> reference;
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> anyIndex(0, size - 1);
    for (int step = 0; step < 200000; ++step) {
        // About two pushes to each pop, so a backlog builds up for the final drain.
        if (rng() % 3 != 0) {
            // The last valid index keeps coming back, often while still queued; the set ignores
            // such repeats, so the queue must too.
            std::size_t index = step % 50 == 0 ? size - 1 : anyIndex(rng);
            queue.push(index);
            reference.insert(index);
        } else if (!reference.empty()) {
            ASSERT_FALSE(queue.empty());
            ASSERT_EQ(queue.popLargest(), *reference.rbegin());
            reference.erase(std::prev(reference.end()));
        }
        ASSERT_EQ(queue.empty(), reference.empty());
    }
    while (!reference.empty()) {
        ASSERT_EQ(queue.popLargest(), *reference.rbegin());
        reference.erase(std::prev(reference.end()));
    }
    EXPECT_TRUE(queue.empty());
}

// Emptied and filled again, below and above where it last stopped.
TEST(IndexQueue, RefillsAfterEmptying) {
    IndexQueue queue(1000000);
    queue.push(999999);
    queue.push(5);
    EXPECT_EQ(queue.popLargest(), 999999u);
    EXPECT_EQ(queue.popLargest(), 5u);
    EXPECT_TRUE(queue.empty());
    queue.push(0);
    queue.push(300000);
    // A repeated push counts once: the next pops give 300000, then 0.
    queue.push(300000);
    EXPECT_EQ(queue.popLargest(), 300000u);
    EXPECT_EQ(queue.popLargest(), 0u);
    EXPECT_TRUE(queue.empty());
}
