// korvan's entry point: the heap set up for large runs, then the run.
#include <cstdlib>
#include <iostream>

#include "driver/HeapTuning.h"
#include "driver/Run.h"

// The OpenMP threads wait for work asleep rather than spinning, unless OMP_WAIT_POLICY says
// otherwise. On two cores a spinning thread takes a core from the thread that faults in the
// heap ahead and from the other half of a side-by-side step: the passive policy made
// flat-large, grid-500 and the diagnosis of flat-xl a tenth faster and slowed no case. The
// runtime reads the variable as the program starts, in a constructor of its own; this one's
// priority runs it first in the static program (where the runtime is loaded as a shared
// library, its constructor runs first and the default applies).
__attribute__((constructor(101))) static void threadsWaitAsleep() { setenv("OMP_WAIT_POLICY", "passive", 0); }

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const HeapReserve reserve = tuneHeap();
    return run(argc, argv, reserve);
}
