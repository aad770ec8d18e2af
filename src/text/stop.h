// Ending a run. Every error path prints its message first and then calls stop(1);
// the help screen, the version banner, the no-argument hint and --print call stop(0).
// Keeping the exit in one function gives the tests and the fuzz targets a single seam:
// a build with KORVAN_RECOVERABLE_STOP throws StopRun instead of ending the process.
#pragma once

struct StopRun {
    int status;  // the exit status the normal build would have ended with
};

// Flushes standard output and standard error, then ends the run with `status`.
[[noreturn]] void stop(int status = 1);
