// Where a long showcase run is. On a terminal, a bar on standard error
// redrawn in place, with the step under way and the time left, as zt's
// progress bar; elsewhere (a log), each step's name on a line of its own.
#pragma once

#include <chrono>
#include <string>

namespace zt::showcase {

class ProgressLine {
public:
    explicit ProgressLine(int steps);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The next step begins.
    void step(const std::string& name);
    // A line on standard output; the bar stays below it.
    void say(const std::string& line);
    // Leaves the last state on its own line, if the bar was shown.
    void finish();

private:
    void draw();

    int steps_;
    int done_ = -1;
    bool terminal_;
    bool shown_ = false;
    std::string name_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace zt::showcase
