// Allocator set-up for large runs (glibc's malloc): see tuneHeap.
#pragma once

// A run allocates a great many small blocks (map entries, names); on large inputs the page
// faults and address translations of the heap cost more than the work itself. tuneHeap
// grows the heap once by a reserve (a quarter of the memory, at most 2000 MB; only address
// space until touched) that the kernel may back with huge pages, keeps freed memory in the
// process instead of returning and faulting it in again, and turns off the allocator's fast
// lists of small freed blocks (after a large input's millions of entries are freed, every
// larger request would first sweep those lists). Where the heap does not grow by the reserve
// (another allocator, an address-space cap such as `ulimit -v`), nothing is advised and the
// run goes on with the usual heap. The environment variable KORVAN_HEAP_TUNING=0 turns it
// all off. Called once by main, before anything is allocated; the fuzz targets do not.
void tuneHeap();
