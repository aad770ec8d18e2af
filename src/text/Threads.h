// The parallel loops: how many threads they may use (OpenMP's count: OMP_NUM_THREADS, by
// default the cores; 1 where the program is built without OpenMP), and a loop over indexes
// that runs on them only when asked, so that a small input never starts a thread team.
#pragma once

#include <cstddef>
#include <exception>

std::size_t threadCount();

// How many pieces a text of `bytes` is cut into for the threads: one per megabyte (a smaller
// piece costs more to hand out than it saves), at most one per thread, at least one.
std::size_t pieceCount(std::size_t bytes);

// Calls body(k) for every k in [0, count): shared out to the threads one index at a time
// when `parallel`, else in order on this thread. body must not throw.
template <typename Body>
void forEachIndex(std::ptrdiff_t count, bool parallel, const Body& body) {
#ifdef _OPENMP
    if (parallel && count > 1 && threadCount() > 1) {
#pragma omp parallel for schedule(dynamic, 1)
        for (std::ptrdiff_t k = 0; k < count; ++k) body(k);
        return;
    }
#else
    (void)parallel;
#endif
    for (std::ptrdiff_t k = 0; k < count; ++k) body(k);
}

// Calls a() and b() at the same time, each on a thread of its own, when `parallel` and there
// are two threads; else a() then b() on this thread. The parallel loops inside either run on
// its one thread (no nested teams: the two threads are all there are). An exception from
// either is thrown here once both have ended, a()'s first.
template <typename A, typename B>
void sideBySide(bool parallel, const A& a, const B& b) {
#ifdef _OPENMP
    if (parallel && threadCount() > 1) {
        std::exception_ptr failures[2];
        auto guarded = [&failures](int k, const auto& body) {
            try {
                body();
            } catch (...) {
                failures[k] = std::current_exception();
            }
        };
#pragma omp parallel sections num_threads(2)
        {
#pragma omp section
            guarded(0, a);
#pragma omp section
            guarded(1, b);
        }
        for (const std::exception_ptr& failure : failures) {
            if (failure) std::rethrow_exception(failure);
        }
        return;
    }
#else
    (void)parallel;
#endif
    a();
    b();
}
