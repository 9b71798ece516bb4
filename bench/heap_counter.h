// Counts heap allocations made through operator new while counting is on;
// the benchmark's replacement operator new serves the plugin too.
#pragma once

namespace zt::bench {

void setHeapCounting(bool on);
long heapAllocations();

}  // namespace zt::bench
