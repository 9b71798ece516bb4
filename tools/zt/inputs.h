// Where the pictures come from: the built-in footage, one image, a numbered
// image sequence or a video file. Every source hands out premultiplied
// frames at the size asked for.
#pragma once

#include <memory>
#include <string>

#include "media/footage.h"
#include "tools/zt/frame.h"

namespace zt::cli {

constexpr int kFootageWidth = 640;
constexpr int kFootageHeight = 360;

struct InputRequest {
    std::string path;  // empty: the built-in footage
    int width = 0;     // 0 with height 0: the source's own size
    int height = 0;
    media::Background background = media::Background::Textured;  // footage only
    long maxFrames = -1;  // video only: frames to decode, -1 for all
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
    // Writes the next frame, at host time `seconds`; false at the end.
    // Throws a CliError when a file cannot be read.
    virtual bool next(double seconds, Frame& frame) = 0;

protected:
    int width_ = 0;
    int height_ = 0;
    double fps_ = 0.0;
    long frames_ = -1;
};

// Throws a CliError for an unreadable input.
std::unique_ptr<FrameSource> openInput(const InputRequest& request);

// Reads a PNG (through libpng) or another still format stb_image knows.
Frame readImage(const std::string& path);
// Whether `path` names a still picture by its extension.
bool isImagePath(const std::string& path);

}  // namespace zt::cli
