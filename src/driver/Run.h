// run(): korvan from its command line to its exit status. Reads the options, loads the input,
// runs one analysis into a result and renders it; the only place that prints an error and
// chooses the exit status (0 for a normal run, help, version, the hint and --print; 1 for
// every error). Called by main and by the command-line fuzz target. With the heap's reserve
// (main's tuneHeap), the part of it a run of the input's size needs is faulted in ahead on
// another core.
#pragma once

#include "driver/HeapTuning.h"

int run(int argc, char** argv, const HeapReserve& reserve = {});
