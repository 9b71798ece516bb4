// The stages of a frame, in the order the frame opens them, and the names the
// pass-timing report prints for them. The one list: the plugin, the zt tool
// and the benchmarks all name stages from here. No dependencies, so a host
// program may include it like the interface records.
#pragma once

#include <cstddef>

namespace zt::diagnostics {

enum class PassStage : int { Stab, Fields, Hist, Pre, State, Main, Blit, Debris };

inline constexpr const char* kPassStageNames[] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};
inline constexpr std::size_t kPassStages = sizeof kPassStageNames / sizeof kPassStageNames[0];

inline constexpr const char* passStageName(PassStage stage) { return kPassStageNames[static_cast<int>(stage)]; }

}  // namespace zt::diagnostics
