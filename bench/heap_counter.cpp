/*
 * Replaces the global operator new and delete with malloc and free, adding to an atomic count for
 * each allocation made while counting is switched on.
 */
#include "heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace zt::bench {
namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void setHeapCounting(bool on) {
    gAllocations = 0;
    gCounting = on;
}

long heapAllocations() { return gAllocations; }

}  // namespace zt::bench

void* operator new(std::size_t size) {
    if (zt::bench::gCounting) ++zt::bench::gAllocations;
    // malloc(0) may return null, which here would look like exhausted memory.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

// Forwards, so an array counts once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
