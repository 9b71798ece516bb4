// A one-line progress bar on standard error: frames done, frames per second
// and time left. It appears only once a run has taken a second, and only
// when standard error is a terminal and the user did not ask for quiet.
#pragma once

#include <chrono>
#include <cstdio>

namespace zt::cli {

// After SIGINT or SIGTERM a long run stops at the next frame and cleans up
// (the handler only raises a flag).
void installInterruptHandler();
bool interrupted();

class Progress {
public:
    // `total` < 0: unknown, the bar then shows frames and speed only.
    Progress(long total, bool quiet);
    ~Progress();
    void update(long done);
    // Leaves the last state on its own line, if the bar was shown.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    long total_;
    bool enabled_;
    bool shown_ = false;
    long done_ = 0;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
    void draw();
};

}  // namespace zt::cli
