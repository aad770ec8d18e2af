// The parallel loops: how many threads they may use (OpenMP's count: OMP_NUM_THREADS, by
// default the cores; 1 where the program is built without OpenMP), and a loop over indexes
// that runs on them only when asked, so that a small input never starts a thread team.
#pragma once

#include <cstddef>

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
