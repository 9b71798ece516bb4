// The bytes the process holds on its heap right now, so a long test can see
// whether memory stays flat. Under AddressSanitizer the allocator is the
// sanitizer's own and is asked directly; otherwise the C library's.
#pragma once

#include <cstddef>

namespace zt::testing {

size_t heapBytesInUse();

// Whether heapBytesInUse() counts only live blocks. The C library keeps
// recently freed blocks in per-thread caches and counts them as in use, so
// its figure drifts with the driver's threads unless those caches are off:
// GLIBC_TUNABLES=glibc.malloc.tcache_count=0 in the environment.
bool heapFigureIsExact();

}  // namespace zt::testing
