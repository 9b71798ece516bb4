/*
 * Measures frames between frameStart and frameEnd and appends their averages to a text file. Each
 * PerfLog consults the shared PerfSwitch at intervals, then brackets its frames with CPU clock
 * readings and GPU timestamp queries. GPU results are picked up in later frames from a ring of
 * four slots, so the render thread does not wait for them. frameStart must come before frameEnd in
 * the same GL context, and release must run while that context is still current.
 */
#include "diagnostics/perf_log.h"

#include <chrono>
#include <cstdlib>

#include "ffgl/plugin_info.h"

namespace zt::diagnostics {

namespace {

// How often one instance asks the switch; the next constant limits how often the switch itself
// touches the file system for all of them.
constexpr double kCheckInterval = 3.0;
constexpr double kScanInterval = 3.0;
// A next scan further ahead than this means the clock went back.
constexpr double kScanClockSlack = 10.0;
constexpr double kLineInterval = 5.0;

const char* RealGetEnv(const char* name) { return std::getenv(name); }

// The record's name fills all 16 bytes when it is that long, with no
// terminator.
std::string PluginName() {
    const ffgl::PluginInfo* plugin = ffgl::registeredPlugin();
    if (plugin == nullptr) return std::string();
    const char* name = plugin->pluginInfo()->name;
    // Bounded by the field's size first, so a name of 16 characters is not read past its end.
    size_t length = 0;
    while (length < sizeof plugin->pluginInfo()->name && name[length] != '\0') ++length;
    return std::string(name, length);
}

}  // namespace

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

PerfSwitch::PerfSwitch(EnvLookup env) : env_(env) {}

PerfSwitch& PerfSwitch::process() {
    static PerfSwitch process(RealGetEnv);
    return process;
}

void PerfSwitch::scanIfDue(double now) {
    // With nextScan_ at 103, a call at 101 returns early. A call at 50 goes on, because 103 lies
    // beyond 60; without the second test a clock set back would stop scanning for a long time.
    if (now < nextScan_ && nextScan_ <= now + kScanClockSlack) return;
    nextScan_ = now + kScanInterval;
    // Recomputed from scratch on each scan, so deleting the marker turns the log off again unless
    // the variable is set.
    enabled_ = env_("FX_PERF") != nullptr;
    foundFolder_.clear();
    // Built once; an empty list is tried again, the environment may have
    // been incomplete.
    if (candidates_.empty()) candidates_ = perfCandidateFolders(env_);
    for (const std::string& folder : candidates_) {
        if (pathExists(folder + "perf_on")) {
            enabled_ = true;
            foundFolder_ = folder;
            return;
        }
    }
    if (enabled_ && !candidates_.empty()) foundFolder_ = candidates_.front();
}

PerfLog::PerfLog() : PerfLog(PerfSwitch::process(), monotonicSeconds) {}

PerfLog::PerfLog(PerfSwitch& perfSwitch, Clock clock) : switch_(&perfSwitch), clock_(clock) {}

void PerfLog::frameStart() {
    const double now = clock_();
    if (now >= nextCheck_) {
        nextCheck_ = now + kCheckInterval;
        switch_->scanIfDue(now);
        folder_ = switch_->foundFolder();
        if (!switch_->enabled()) {
            on_ = false;
            return;
        }
        // Only the change from off to on opens a window; otherwise the time spent switched off
        // would count into the frame rate.
        if (!on_) startWindow(now);
        on_ = true;
    } else if (!on_) {
        return;
    }

    frameStart_ = now;
    if (!queriesCreated_) {
        glGenQueries(2 * kSlots, queries_);
        queriesCreated_ = true;
        for (bool& pending : pending_) pending = false;
        currentSlot_ = 0;
    }
    collectFinishedSlots();
    // A slot still in flight from four frames ago skips this frame's GPU
    // sample rather than wait for it.
    if (!pending_[currentSlot_]) glQueryCounter(queries_[2 * currentSlot_], GL_TIMESTAMP);
}

void PerfLog::collectFinishedSlots() {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!pending_[slot]) continue;
        GLint available = 0;
        // Only the end stamp is tested: the start was issued earlier, so it is ready once the end
        // is.
        glGetQueryObjectiv(queries_[2 * slot + 1], GL_QUERY_RESULT_AVAILABLE, &available);
        if (available == 0) continue;
        GLuint64 start = 0;
        GLuint64 end = 0;
        glGetQueryObjectui64v(queries_[2 * slot], GL_QUERY_RESULT, &start);
        glGetQueryObjectui64v(queries_[2 * slot + 1], GL_QUERY_RESULT, &end);
        pending_[slot] = false;
        // The values are unsigned, so a reversed pair would wrap to a huge time; such a pair frees
        // its slot without being counted.
        if (start < end) {
            const double gpu = static_cast<double>(end - start) / 1000000.0;
            gpuTotal_ += gpu;
            if (gpu > gpuMax_) gpuMax_ = gpu;
            ++gpuCount_;
        }
    }
}

void PerfLog::frameEnd(int width, int height, float scale) {
    if (!on_) return;
    const double now = clock_();
    // pending_ has not changed since frameStart, so both stamps of a frame are issued or neither
    // is. The slot index then moves on, from 3 back to 0.
    if (!pending_[currentSlot_]) {
        glQueryCounter(queries_[2 * currentSlot_ + 1], GL_TIMESTAMP);
        pending_[currentSlot_] = true;
        currentSlot_ = (currentSlot_ + 1) % kSlots;
    }
    const double cpu = (now - frameStart_) * 1000.0;
    cpuTotal_ += cpu;
    if (cpu > cpuMax_) cpuMax_ = cpu;
    ++frameCount_;
    if (now < nextLine_) return;
    writeLine(now, width, height, scale);
    // A line that could not be written still closes its window, so the next
    // one again covers five seconds.
    startWindow(now);
}

void PerfLog::release() {
    if (queriesCreated_) glDeleteQueries(2 * kSlots, queries_);
    for (GLuint& query : queries_) query = 0;
    for (bool& pending : pending_) pending = false;
    queriesCreated_ = false;
    // Keeps frameEnd from using the deleted queries; a later frameStart creates new ones once the
    // switch is consulted again.
    on_ = false;
}

void PerfLog::startWindow(double now) {
    frameCount_ = 0;
    // GPU samples count in the window in which they are collected, a few frames late, so this
    // count can differ from frameCount_.
    gpuCount_ = 0;
    cpuTotal_ = 0.0;
    cpuMax_ = 0.0;
    gpuTotal_ = 0.0;
    gpuMax_ = 0.0;
    windowStart_ = now;
    nextLine_ = now + kLineInterval;
}

void PerfLog::writeLine(double now, int width, int height, float scale) const {
    const std::string stamp = localTimeStamp();
    const std::string name = PluginName();
    std::FILE* file = openForAppend(folder_ + "perf.log");
    if (file == nullptr) return;
    const double seconds = now - windowStart_ > 0.001 ? now - windowStart_ : 0.001;
    // A mean of -1 in the log says that no GPU sample arrived in the window, which a 0 would not
    // make clear.
    const double gpuMean = gpuCount_ > 0 ? gpuTotal_ / gpuCount_ : -1.0;
    const double cpuMean = cpuTotal_ / (frameCount_ > 1 ? frameCount_ : 1);
    std::fprintf(file,
                 "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
                 stamp.c_str(), name.c_str(), width, height, static_cast<double>(scale) * 100.0,
                 frameCount_ / seconds, gpuMean, gpuMax_, cpuMean, cpuMax_);
    // Closing after each line flushes it, so the log can be read while the host is still running.
    std::fclose(file);
}

}  // namespace zt::diagnostics
