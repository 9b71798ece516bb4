// A one-line progress bar on standard error: frames done, frames per second
// and time left. It appears only once a run has taken a second, and only
// when standard error is a terminal and the user did not ask for quiet.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "tools/zt/cli_error.h"

namespace zt::cli {

// After SIGINT or SIGTERM a long run stops at the next frame and cleans up
// (the handler only raises a flag); a second one ends zt at once.
void installInterruptHandler();
bool interrupted();
// The error that ends an interrupted run: exit status 128 + the signal, as
// a shell reports a program the signal ended (130 for Ctrl-C).
CliError interruption(const std::string& message);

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
