// How many threads the parallel loops may use: OpenMP's count (OMP_NUM_THREADS, by default
// the cores), or 1 where the program is built without OpenMP.
#pragma once

#include <cstddef>

std::size_t threadCount();
