#include "driver/HeapTuning.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "input/TextFile.h"

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

bool switchedOff() {
    const char* setting = std::getenv("KORVAN_HEAP_TUNING");
    return setting != nullptr && std::strcmp(setting, "0") == 0;
}

// Grows the heap by `reserve` bytes at once and advises huge pages for it; an empty reserve
// when the heap does not grow by that much.
HeapReserve reserveHeap(std::uintptr_t reserve) {
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, static_cast<int>(reserve));
    void* probe = std::malloc(1 << 20);
    mallopt(M_TOP_PAD, 128 << 10);  // later growth in the usual steps
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    if (probe == nullptr || after < before + reserve) return {};
    const std::uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
    madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE);
    return {from, after};
}

}  // namespace

HeapReserve tuneHeap() {
    if (switchedOff()) return {};
    mallopt(M_MXFAST, 0);
    // One arena for every thread: the reading threads then allocate from the same reserved
    // heap as the rest of the run instead of fresh arenas of their own.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 2047 << 20);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return {};
    // At most 2000 MB: the pad is an int, and the reserve must stay below the trim
    // threshold, or freeing the probe would hand it back at once.
    return reserveHeap(std::min<std::uintptr_t>(std::uintptr_t{2000} << 20, static_cast<std::uintptr_t>(pages / 4) * pageSize));
}

HeapPrefault::HeapPrefault(const HeapReserve& reserve, std::size_t bytes) {
    const std::uintptr_t to = std::min(reserve.to, reserve.from + bytes);
    if (reserve.from == 0 || to <= reserve.from) return;
    worker_ = std::thread([this, from = reserve.from, to] {
        for (std::uintptr_t page = from; page < to && !stop_.load(std::memory_order_relaxed); page += kHugePage) {
            // A kernel without the advice (before Linux 5.14) refuses it: the run faults as usual.
            if (madvise(reinterpret_cast<void*>(page), std::min(kHugePage, to - page), MADV_POPULATE_WRITE) != 0) return;
        }
    });
}

HeapPrefault::~HeapPrefault() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

std::size_t expectedHeapBytes(const char* file, bool diagnose, bool table) {
    // Only what the readers read: a file they refuse (larger than memory, say) ends the run at once.
    std::size_t size = 0;
    if (file == nullptr || !unreadableReason(file, size).empty()) return 0;
    if (size < (std::size_t{1} << 20)) return 0;
    if (table) return (diagnose ? 8 : 4) * size;
    return (diagnose ? 10 : 5) * size;
}
