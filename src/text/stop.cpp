/*
 * Flushes both streams, then throws or exits, depending on the build.
 */
#include "text/stop.h"

#include <cstdlib>
#include <iostream>

void stop(int status) {
    std::cout.flush();
    std::cerr.flush();
#ifdef KORVAN_RECOVERABLE_STOP
    throw StopRun{status};
#else
    std::exit(status);
#endif
}
