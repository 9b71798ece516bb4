// What zt live shows when its input runs on a clock of its own: a camera or
// any ffmpeg input read as live. ffmpeg decodes on a thread of its own; the
// window takes the newest frame, and a frame replaced before it was taken is
// dropped and counted, as a live host drops what it is too slow for.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/zt/frame.h"
#include "tools/zt/subprocess.h"

namespace zt::cli {

class LiveStream {
public:
    // `input` is what follows ffmpeg's -f: {"lavfi", "testsrc2=size=640x360"},
    // {"v4l2", "/dev/video0"}. Frames are scaled to width x height (0: the
    // stream's own). Throws a CliError when ffprobe finds no video in it.
    LiveStream(const std::string& format, const std::string& input, int width, int height);
    ~LiveStream();
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    double fps() const { return fps_; }
    const std::string& shownAs() const { return shownAs_; }

    // The newest frame since the last call; false when none came.
    bool take(Frame& frame);
    // Frames that came and were replaced before they were taken.
    long dropped() const { return dropped_; }
    // Whether ffmpeg stopped (a camera unplugged, a stream that ended).
    bool stopped() const { return stopped_; }
    // Starts ffmpeg again after it stopped.
    void restart();

private:
    void start();
    void readFrames();

    std::string format_;
    std::string input_;
    std::string shownAs_;
    int width_ = 0;
    int height_ = 0;
    double fps_ = 0.0;
    std::unique_ptr<ChildProcess> child_;
    std::thread reader_;
    std::mutex mutex_;
    Frame newest_;
    bool fresh_ = false;
    std::atomic<long> dropped_{0};
    std::atomic<bool> stopped_{false};
};

}  // namespace zt::cli
