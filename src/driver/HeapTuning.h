// Allocator set-up for large runs (glibc's malloc): see tuneHeap and HeapPrefault.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

// The heap's reserve: addresses [from, to) that the heap owns and has not touched yet.
struct HeapReserve {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
};

// A run allocates a great many small blocks (map entries, names); on large inputs the page
// faults and address translations of the heap cost more than the work itself. tuneHeap
// grows the heap once by a reserve (a quarter of the memory, at most 2000 MB; only address
// space until touched) that the kernel may back with huge pages, keeps freed memory in the
// process instead of returning and faulting it in again, and turns off the allocator's fast
// lists of small freed blocks (after a large input's millions of entries are freed, every
// larger request would first sweep those lists). Where the heap does not grow by the reserve
// (another allocator, an address-space cap such as `ulimit -v`), nothing is advised and the
// run goes on with the usual heap (an empty reserve). The environment variable
// KORVAN_HEAP_TUNING=0 turns it all off. Called once by main, before anything is allocated;
// the fuzz targets do not.
HeapReserve tuneHeap();

// Clearing the fresh pages of the heap is a large part of a large run. While the run reads
// its input on one core, another thread faults in the first `bytes` of the reserve (the part
// the allocator hands out first) without touching their contents (MADV_POPULATE_WRITE), a
// huge page at a time, so the run finds them ready. It stops early when the object goes
// away; with an empty reserve or no bytes it starts no thread.
class HeapPrefault {
public:
    HeapPrefault(const HeapReserve& reserve, std::size_t bytes);
    ~HeapPrefault();
    HeapPrefault(const HeapPrefault&) = delete;
    HeapPrefault& operator=(const HeapPrefault&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// The heap a run on `file` is expected to need at least, for HeapPrefault: five times the
// size of a regular file the readers read (a large run's peak is five to fifteen times its input), ten times
// with `diagnose` (the diagnosis holds every judgement with where it came from, and the
// leave-one-out solves: its peak is about eleven times the input), 0 for anything else (a
// folder, a device, a missing file) and for a file too small to matter. A table of pairs
// (`table`) takes four times its size, eight with `diagnose`: it is read a chunk at a time
// into rows of numbers, and its run's heap stays within about three times the table (five
// times faulted in ahead put its peak above that of the same problem as a hierarchy file).
std::size_t expectedHeapBytes(const char* file, bool diagnose, bool table = false);
