#include "tests/support/process_heap.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

// The sanitizer runtimes export this; a weak reference stays null without one.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace zt::testing {

size_t heapBytesInUse() {
    if (__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
    // Allocated bytes in every arena, plus blocks served by mmap.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool heapFigureIsExact() {
    if (__sanitizer_get_current_allocated_bytes != nullptr) return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr && std::strstr(tunables, "glibc.malloc.tcache_count=0") != nullptr;
}

}  // namespace zt::testing
