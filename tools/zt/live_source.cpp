/*
 * Probes a live input with ffprobe, then has an ffmpeg child write raw RGBA frames of one fixed
 * size into a pipe. A reader thread turns each full read into a Frame and leaves it in a single
 * slot, which take() empties for the caller; mutex_ guards that slot and its fresh_ flag. When the
 * pipe ends the thread sets stopped_, after which restart() can bring up a new child and thread.
 */
#include "tools/zt/live_source.h"

#include <cstdlib>
#include <sstream>

#include "tools/zt/cli_error.h"
#include "tools/zt/ffmpeg.h"

namespace zt::cli {

LiveStream::LiveStream(const std::string& format, const std::string& input, int width, int height)
    : format_(format), input_(input), shownAs_(format + ":" + input) {
    const RunResult r = runCapture({requireProgram("ffprobe"), "-v", "error", "-f", format, "-i", input,
                                    "-select_streams", "v:0", "-show_entries", "stream=width,height,r_frame_rate",
                                    "-of", "csv=p=0"});
    std::istringstream fields(r.out);
    std::string w, h, rate;
    std::getline(fields, w, ',');
    std::getline(fields, h, ',');
    std::getline(fields, rate);
    const int ownWidth = std::atoi(w.c_str());
    const int ownHeight = std::atoi(h.c_str());
    if (r.status != 0 || ownWidth <= 0 || ownHeight <= 0) {
        std::string why = r.err;
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        throw failure("cannot read " + shownAs_ + " as live video" + (why.empty() ? "" : ": " + why));
    }
    // Each side falls back alone: 320 x 0 asked of a 640x360 stream gives 320x360.
    width_ = width > 0 ? width : ownWidth;
    height_ = height > 0 ? height : ownHeight;
    fps_ = frameRate(rate);
    start();
}

LiveStream::~LiveStream() {
    // Stopped before the join, as the reader leaves its loop only on a short read.
    if (child_) child_->stop();
    if (reader_.joinable()) reader_.join();
}

void LiveStream::start() {
    std::vector<std::string> a = {requireProgram("ffmpeg"), "-hide_banner", "-loglevel", "error", "-nostdin"};
    // A camera keeps its own pace; a filter graph runs as fast as it can
    // unless told to keep its rate.
    if (format_ != "v4l2") a.push_back("-re");
    a.insert(a.end(), {"-f", format_, "-i", input_, "-map", "0:v:0", "-vf",
                       "scale=" + std::to_string(width_) + ":" + std::to_string(height_) + ":flags=area", "-f",
                       "rawvideo", "-pix_fmt", "rgba", "pipe:1"});
    child_ = std::make_unique<ChildProcess>(a, ChildProcess::Stream::Null, ChildProcess::Stream::Pipe,
                                            ChildProcess::Stream::Null);
    stopped_ = false;
    reader_ = std::thread([this] { readFrames(); });
}

void LiveStream::readFrames() {
    std::vector<uint8_t> rows(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    // A full frame at 640x360 is 921600 bytes; a shorter read ends the loop and its partial frame
    // is discarded.
    while (child_->readOut(rows.data(), rows.size()) == rows.size()) {
        Frame frame = frameFromStraight(rows.data(), width_, height_);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (fresh_) ++dropped_;
        newest_ = std::move(frame);
        fresh_ = true;
    }
    stopped_ = true;
}

bool LiveStream::take(Frame& frame) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!fresh_) return false;
    frame = newest_;
    fresh_ = false;
    return true;
}

void LiveStream::restart() {
    // Waits until the old reader has seen the pipe end, so this is for after stopped() turns true.
    // start() assigns reader_, and assigning over a joinable thread would terminate the program.
    if (reader_.joinable()) reader_.join();
    child_->stop();
    start();
}

}  // namespace zt::cli
