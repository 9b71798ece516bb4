// The performance log: switched on while the host runs by a "perf_on" marker
// in a diagnostics folder (or by FX_PERF), each instance then appends a line
// of frame rate and CPU and GPU frame times to "perf.log" every 5 seconds.
#pragma once

#include <string>
#include <vector>

#include "diagnostics/platform_paths.h"
#include "ffgl/gl.h"

namespace zt::diagnostics {

// Seconds on a clock that never goes back.
double monotonicSeconds();

// Whether the log is on and where it goes. One per process, shared by every
// instance, so the file system is looked at no more than every 3 seconds
// however many instances run.
class PerfSwitch {
public:
    explicit PerfSwitch(EnvLookup env);
    PerfSwitch(const PerfSwitch&) = delete;
    PerfSwitch& operator=(const PerfSwitch&) = delete;

    // The process's own, reading the real environment.
    static PerfSwitch& process();

    // Looks for the marker again when the last look is 3 s old, or when the
    // clock has gone back since.
    void scanIfDue(double now);

    bool enabled() const { return enabled_; }
    // Where the log goes: the marker's folder, or with FX_PERF alone the
    // first candidate; empty when there is none.
    const std::string& foundFolder() const { return foundFolder_; }

private:
    EnvLookup env_;
    std::vector<std::string> candidates_;
    double nextScan_ = 0.0;
    bool enabled_ = false;
    std::string foundFolder_;
};

// One instance's log. Render calls FrameStart right after it has saved the
// host viewport and FrameEnd as its very last step; Clean calls Release.
class PerfLog {
public:
    using Clock = double (*)();

    // The process's switch and the monotonic clock.
    PerfLog();
    PerfLog(PerfSwitch& perfSwitch, Clock clock);
    // Query names belong to a context that may be gone by now; Release is
    // where they are deleted.
    ~PerfLog() = default;
    PerfLog(const PerfLog&) = delete;
    PerfLog& operator=(const PerfLog&) = delete;

    // Looks at the switch when 3 s have passed; when on, marks the frame's
    // start on the CPU and the GPU and collects finished GPU samples.
    void frameStart();
    // When on, marks the frame's end and writes the line when 5 s are up.
    // `scale` is the frame's render scale, 1 for full size.
    void frameEnd(int width, int height, float scale);
    // The GL context is going: deletes the queries and goes off until the
    // next look at the switch.
    void release();

    bool on() const { return on_; }
    const std::string& folder() const { return folder_; }

private:
    static constexpr int kSlots = 4;

    void startWindow(double now);
    void collectFinishedSlots();
    void writeLine(double now, int width, int height, float scale) const;

    PerfSwitch* switch_;
    Clock clock_;

    bool on_ = false;
    bool queriesCreated_ = false;
    // Slot k: start timestamp at 2k, end timestamp at 2k + 1.
    GLuint queries_[2 * kSlots] = {};
    bool pending_[kSlots] = {};
    int currentSlot_ = 0;

    double nextCheck_ = 0.0;
    double nextLine_ = 0.0;
    double windowStart_ = 0.0;
    double frameStart_ = 0.0;
    double cpuTotal_ = 0.0;
    double cpuMax_ = 0.0;
    double gpuTotal_ = 0.0;
    double gpuMax_ = 0.0;
    int frameCount_ = 0;
    int gpuCount_ = 0;
    std::string folder_;
};

}  // namespace zt::diagnostics
