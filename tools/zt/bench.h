// zt bench: what a frame of the plugin costs at chosen sizes, beside the
// pass-through baseline and this tool's own share.
#pragma once

#include <string>
#include <vector>

#include "tools/zt/stage_clock.h"

namespace zt::cli {

struct BenchOptions {
    std::string plugin;
    std::string baseline;
    std::vector<std::string> sizes;  // "WxH"
    int frames = 3;
    int warmup = 2;
    double fps = 25.0;
    std::vector<std::string> sets;  // the plugin only
    std::string json;               // also write the figures here
    bool quiet = false;
};

// Means over the measured frames of one plugin at one size, in ms.
struct BenchFigures {
    std::string plugin;  // the info record's name
    std::string path;
    bool baseline = false;
    int width = 0;
    int height = 0;
    double frameMs = 0.0;  // call + finish: the plugin's frame
    double callMs = 0.0;
    double callCpuMs = 0.0;
    double uploadMs = 0.0;
    double readbackMs = 0.0;
    double checkMs = 0.0;
    double footageMs = 0.0;  // making the source picture: the input's cost, not the host's
    std::vector<StageTime> stages;

    // What the host adds to the plugin's frame.
    double toolMs() const { return uploadMs + readbackMs + checkMs; }
    // Frames per second of zt render from the built-in footage.
    double renderFps() const { return 1000.0 / (frameMs + toolMs() + footageMs); }
};

// Sets FX_PASS_TIMES for the plugin's stage report before loading it.
int runBench(const BenchOptions& options);

}  // namespace zt::cli
