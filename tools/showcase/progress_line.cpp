/*
 * Counts the steps begun and shows them on standard error, as a bar on a terminal or as plain
 * lines elsewhere. The flag shown_ tells whether a bar is on the screen: say wipes and redraws it
 * around its line, and finish does nothing without one, so the destructor may follow an explicit
 * call.
 */
#include "tools/showcase/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace zt::showcase {

ProgressLine::ProgressLine(int steps)
    : steps_(steps), terminal_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::step(const std::string& name) {
    ++done_;
    name_ = name;
    if (!terminal_) {
        std::fprintf(stderr, "%s\n", name.c_str());
        return;
    }
    draw();
}

void ProgressLine::say(const std::string& line) {
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (shown_) draw();
}

void ProgressLine::draw() {
    constexpr int kWidth = 24;
    // Step 4 of 12 has done_ at 3, which gives 6 '#' and 18 '.'. done_ must not pass steps_, or
    // the number of dots would be negative.
    const int filled = steps_ > 0 ? kWidth * done_ / steps_ : 0;
    std::string text = "[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kWidth - filled), '.') + "] " + std::to_string(done_ + 1) +
                       "/" + std::to_string(steps_) + "  " + name_;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (done_ > 0) {
        // The mean time of the finished steps, times those left: 30 s for 3 of 12 gives 90 s,
        // shown as 1:30.
        const long left = static_cast<long>(elapsed / done_ * (steps_ - done_) + 0.5);
        char clock[32];
        std::snprintf(clock, sizeof clock, "  %ld:%02ld left", left / 60, left % 60);
        text += clock;
    }
    // \r and erase to the end of the line: the bar redraws in place.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::finish() {
    if (!shown_) return;
    done_ = steps_ - 1;
    name_ = "done";
    draw();
    std::fputc('\n', stderr);
    shown_ = false;
}

}  // namespace zt::showcase
