/*
 * Sizes parallel work from OpenMP's thread limit; with 8 threads, 3.5 MiB of text gives 3 pieces.
 */
#include "text/Threads.h"

#include <algorithm>

#ifdef _OPENMP
#include <omp.h>
#endif

std::size_t threadCount() {
#ifdef _OPENMP
    return static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
#else
    return 1;
#endif
}

std::size_t pieceCount(std::size_t bytes) { return std::clamp<std::size_t>(bytes >> 20, 1, threadCount()); }
