// Per-stage times of a plugin frame, cut at the plugin's own stage
// boundaries: with FX_PASS_TIMES set when it loads, the plugin opens one
// GL_TIME_ELAPSED query per stage (its pass-timing report). The clock wraps
// the plugin's begin/end-query entry points (how, on each system:
// stage_hook.h), reads the GPU's answer for each query, and also times each
// stage on the CPU clock with glFinish on both sides: a software
// rasteriser's timer queries do not measure its work. Stages are named from
// the plugin's own list (diagnostics/pass_stages.h).
#pragma once

#include <string>
#include <vector>

namespace zt::host {
class PluginLibrary;
}

namespace zt::cli {

// Readies a plugin library just loaded, before its first instance loads its
// GL entry points, for a StageClock to time.
void prepareStageTiming(const host::PluginLibrary& library);

struct StageTime {
    std::string name;
    double gpuMs = 0.0;   // the timer query's answer
    double wallMs = 0.0;  // CPU clock, glFinish before and after
};

class StageClock {
public:
    StageClock() = default;
    ~StageClock();
    StageClock(const StageClock&) = delete;
    StageClock& operator=(const StageClock&) = delete;

    // Installs the wrappers (again each time: a plugin's loader set-up
    // rewrites the shared table) and starts collecting.
    void begin();
    // Stops collecting: one entry per stage the plugin opened, in order.
    // Needs the plugin's context current.
    std::vector<StageTime> end();
};

}  // namespace zt::cli
