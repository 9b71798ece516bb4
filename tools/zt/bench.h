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
    bool transparent = false;       // the footage without its backdrop
    // Named settings, each benchmarked in turn: "default" (only `sets`),
    // "sparks" (Material Sparks, Debris 1 over the opaque footage), "pieces"
    // (Sparks, Debris 1, Scope Person over the transparent footage, warmed
    // up until pieces live), "switches" (pieces with Motion Mode and
    // Studio 3D on, then settings switched off until their memory is given
    // back and on again, at the first size), or "all" of them.
    std::vector<std::string> scenarios{"default"};
    std::string json;  // also write the figures here
    bool quiet = false;
};

// Means over the measured frames of one plugin at one size, in ms.
struct BenchFigures {
    std::string scenario;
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
    double gpuMemoryMb = 0.0;  // what the plugin's GL objects hold after the frames, in MB of 10^6 bytes
    std::vector<StageTime> stages;

    // What the host adds to the plugin's frame.
    double toolMs() const { return uploadMs + readbackMs + checkMs; }
    // Frames per second of zt render from the built-in footage.
    double renderFps() const { return 1000.0 / (frameMs + toolMs() + footageMs); }
    // The wall-clock time of a stage, 0 when the plugin reported none.
    double stageMs(const std::string& name) const;
};

// The first instance in the process and a second one beside it, in ms: the
// instantiate call and the first frame (call + finish) of each, and a
// steady frame of the second after warm-up.
struct StartupFigures {
    int width = 0;
    int height = 0;
    double firstInstantiateMs = 0.0;
    double firstFrameMs = 0.0;
    double secondInstantiateMs = 0.0;
    double secondFirstFrameMs = 0.0;
    double steadyFrameMs = 0.0;
};

// One setting switched off while everything else runs, at one size: the
// GPU memory the plugin holds with it on and once it has given back what the
// setting used, the seconds of frames that took, and the frame after it is
// switched on again beside a steady frame with it on, in ms.
struct SwitchFigures {
    std::string setting;  // what was set to switch it off: "Debris=0"
    int width = 0;
    int height = 0;
    double onMb = 0.0;
    double offMb = 0.0;
    double givenBackAfterS = -1.0;  // negative: still held after the longest wait
    double firstFrameBackMs = 0.0;
    double steadyFrameMs = 0.0;
};

// The switches scenario at the first size: each setting switched off and on
// again, then what a second instance with everything on adds beside the
// first (instances share what they can), in MB of 10^6 bytes.
struct SwitchRun {
    std::vector<SwitchFigures> switches;
    int width = 0;
    int height = 0;
    double oneInstanceMb = 0.0;
    double secondInstanceAddsMb = 0.0;
};

// Sets FX_PASS_TIMES for the plugin's stage report before loading it.
int runBench(const BenchOptions& options);

}  // namespace zt::cli
