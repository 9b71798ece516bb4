/*
 * Shows how far a long run has come and lets a signal stop it between frames. The signal handler
 * only stores the signal's number; the run polls interrupted() and throws what interruption()
 * builds. Progress draws to standard error at a limited rate, and its destructor ends the line
 * even when an exception unwinds the run.
 */
#include "tools/zt/progress.h"

#include <csignal>
#include <string>

#include "tools/zt/system.h"

namespace zt::cli {
namespace {

// Holds the signal's number, 0 for none, in the type the language lets a handler write.
volatile std::sig_atomic_t gInterrupted = 0;

void onInterrupt(int signal) {
    gInterrupted = signal;
    // Restores the default action for this signal, so its next arrival ends the process.
    std::signal(signal, SIG_DFL);
}

std::string clockText(double seconds) {
    // Rounds to the nearest second first: 89.6 becomes 90, shown as 1:30.
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

void installInterruptHandler() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interrupted() { return gInterrupted != 0; }

CliError interruption(const std::string& message) {
    // SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
    return CliError(128 + (gInterrupted != 0 ? static_cast<int>(gInterrupted) : SIGINT), message);
}

Progress::Progress(long total, bool quiet)
    : total_(total), enabled_(!quiet && stderrIsTerminal()), start_(Clock::now()), lastDraw_(start_) {}

Progress::~Progress() { finish(); }

void Progress::update(long done) {
    done_ = done;
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1)) return;
    // At most ten redraws a second, except that the last frame is drawn at once.
    if (shown_ && now - lastDraw_ < std::chrono::milliseconds(100) && done_ != total_) return;
    lastDraw_ = now;
    draw();
}

void Progress::draw() {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    const double fps = elapsed > 0.0 ? static_cast<double>(done_) / elapsed : 0.0;
    std::string line;
    if (total_ > 0) {
        constexpr int kWidth = 24;
        // Integer division rounds down: 50 of 200 frames fill 24 * 50 / 200 = 6 cells.
        const int filled = static_cast<int>(kWidth * done_ / total_);
        line = "[" + std::string(static_cast<size_t>(filled), '#') +
               std::string(static_cast<size_t>(kWidth - filled), '.') + "] ";
    }
    char text[128];
    std::snprintf(text, sizeof text, "%ld%s%s frames  %.2f fps", done_, total_ > 0 ? "/" : "",
                  total_ > 0 ? std::to_string(total_).c_str() : "", fps);
    line += text;
    if (total_ > 0 && fps > 0.0) line += "  " + clockText(static_cast<double>(total_ - done_) / fps) + " left";
    // \r and erase to the end of the line: the bar redraws in place.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void Progress::finish() {
    if (!shown_) return;
    draw();
    std::fputc('\n', stderr);
    // Clearing both flags makes a second finish(), such as the destructor's, do nothing and keeps
    // a later update() from drawing again.
    shown_ = false;
    enabled_ = false;
}

}  // namespace zt::cli
