// korvan's entry point: the heap set up for large runs, then the run.
#include <cstdlib>
#include <iostream>

#include "driver/HeapTuning.h"
#include "driver/Run.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const HeapReserve reserve = tuneHeap();
    return run(argc, argv, reserve);
}
