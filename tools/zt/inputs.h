// Where the pictures come from: the built-in footage, one image, a numbered
// image sequence, a video file, or standard input ("-": a picture or a
// video). Every source hands out premultiplied frames at the size asked for.
#pragma once

#include <memory>
#include <string>

#include "media/footage.h"
#include "tools/zt/frame.h"

namespace zt::cli {

constexpr int kFootageWidth = 640;
constexpr int kFootageHeight = 360;

struct InputRequest {
    std::string path;  // empty: the built-in footage; "-": standard input
    int width = 0;     // 0 with height 0: the source's own size
    int height = 0;
    media::Background background = media::Background::Textured;  // footage only
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    int width() const { return width_; }
    int height() const { return height_; }
    // The source's own frame rate, 0 when it has none.
    double fps() const { return fps_; }
    // Frames it holds, -1 when it has no end (footage, a still picture).
    long frames() const { return frames_; }
    // Whether it is a clip with frames of its own (a video or numbered
    // pictures), not made for any time asked (footage, a still picture).
    bool isClip() const { return frames_ >= 0; }
    // The file whose first sound stream goes with the frames; empty for none.
    const std::string& audioPath() const { return audioPath_; }
    // How messages name it: the path, or "standard input".
    const std::string& shownAs() const { return shownAs_; }
    // Where reading starts, frame `first` of a clip (0 the first), and how
    // many frames at most are read (-1: to the end). Once, before next().
    virtual void begin(long first, long count) {
        (void)first;
        (void)count;
    }
    // Writes the next frame, at host time `seconds`; false at the end.
    // Throws a CliError when a file cannot be read.
    virtual bool next(double seconds, Frame& frame) = 0;

protected:
    int width_ = 0;
    int height_ = 0;
    double fps_ = 0.0;
    long frames_ = -1;
    std::string audioPath_;
    std::string shownAs_;
};

// Throws a CliError for an unreadable input.
std::unique_ptr<FrameSource> openInput(const InputRequest& request);

// Reads a PNG (through libpng) or another still format stb_image knows.
Frame readImage(const std::string& path);
// Whether `path` names a still picture by its extension.
bool isImagePath(const std::string& path);

// What a file holds by its first bytes, for standard input, which has no
// name: a PNG, another picture stb_image reads (JPEG, BMP, PSD, PNM), or
// anything else, which ffmpeg reads as video. PNGs one after another (what
// -o - --format png writes) are a video too.
enum class StreamContent { Png, OtherPicture, Video };
StreamContent contentOf(const std::string& path);

}  // namespace zt::cli
