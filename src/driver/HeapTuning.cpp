#include "driver/HeapTuning.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool switchedOff() {
    const char* setting = std::getenv("KORVAN_HEAP_TUNING");
    return setting != nullptr && std::strcmp(setting, "0") == 0;
}

// Grows the heap by `reserve` bytes at once and advises huge pages for it; nothing when the
// heap does not grow by that much.
void reserveHeap(std::uintptr_t reserve) {
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, static_cast<int>(reserve));
    void* probe = std::malloc(1 << 20);
    mallopt(M_TOP_PAD, 128 << 10);  // later growth in the usual steps
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    if (probe == nullptr || after < before + reserve) return;
    const std::uintptr_t huge = std::uintptr_t{2} << 20;
    const std::uintptr_t from = (before + huge - 1) & ~(huge - 1);
    madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE);
}

}  // namespace

void tuneHeap() {
    if (switchedOff()) return;
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 2047 << 20);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return;
    // At most 2000 MB: the pad is an int, and the reserve must stay below the trim
    // threshold, or freeing the probe would hand it back at once.
    reserveHeap(std::min<std::uintptr_t>(std::uintptr_t{2000} << 20, static_cast<std::uintptr_t>(pages / 4) * pageSize));
}
