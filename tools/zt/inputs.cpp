#include "tools/zt/inputs.h"

#include <stb/stb_image.h>

#include <filesystem>
#include <vector>

#include "media/png_io.h"
#include "tools/zt/args.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/ffmpeg.h"
#include "tools/zt/sequence_pattern.h"
#include "tools/zt/system.h"

namespace zt::cli {
namespace {

void requireReadable(const std::string& path) {
    const std::string why = whyNotReadable(path);
    if (!why.empty()) throw failure("cannot read " + path + ": " + why);
}

void chooseSize(const InputRequest& request, int ownWidth, int ownHeight, int& width, int& height) {
    width = request.width > 0 ? request.width : ownWidth;
    height = request.height > 0 ? request.height : ownHeight;
}

class FootageSource final : public FrameSource {
public:
    explicit FootageSource(const InputRequest& request) : background_(request.background) {
        chooseSize(request, kFootageWidth, kFootageHeight, width_, height_);
    }
    bool next(double seconds, Frame& frame) override {
        frame = frameFromPicture(media::footageFrame(width_, height_, seconds, background_));
        return true;
    }

private:
    media::Background background_;
};

class StillSource final : public FrameSource {
public:
    explicit StillSource(const InputRequest& request) {
        Frame own = readImage(request.path);
        chooseSize(request, own.width, own.height, width_, height_);
        picture_ = resized(own, width_, height_);
    }
    bool next(double, Frame& frame) override {
        frame = picture_;
        return true;
    }

private:
    Frame picture_;
};

class SequenceSource final : public FrameSource {
public:
    explicit SequenceSource(const InputRequest& request) : pattern_(request.path) {
        // Numbering may start anywhere from 0 to 4, as ffmpeg's reader allows.
        for (first_ = 0; first_ <= 4 && !exists(first_); ++first_) {
        }
        if (first_ > 4) throw failure("cannot read " + request.path + ": no file " + pattern_.fileName(0) + " to " +
                                      pattern_.fileName(4) + " exists");
        frames_ = 0;
        while (exists(first_ + static_cast<unsigned long>(frames_))) ++frames_;
        const Frame firstFrame = readImage(pattern_.fileName(first_));
        chooseSize(request, firstFrame.width, firstFrame.height, width_, height_);
    }
    bool next(double, Frame& frame) override {
        if (done_ >= frames_) return false;
        frame = resized(readImage(pattern_.fileName(first_ + static_cast<unsigned long>(done_++))), width_, height_);
        return true;
    }

private:
    bool exists(unsigned long number) const {
        std::error_code ec;
        return std::filesystem::is_regular_file(std::filesystem::u8path(pattern_.fileName(number)), ec);
    }
    SequencePattern pattern_;
    unsigned long first_ = 0;
    long done_ = 0;
};

class VideoSource final : public FrameSource {
public:
    explicit VideoSource(const InputRequest& request) {
        const VideoInfo info = probeVideo(request.path);
        chooseSize(request, info.width, info.height, width_, height_);
        fps_ = info.fps;
        frames_ = info.frames;
        if (request.maxFrames >= 0 && (frames_ < 0 || request.maxFrames < frames_)) frames_ = request.maxFrames;
        reader_ = std::make_unique<VideoReader>(request.path, info, width_, height_, request.maxFrames);
    }
    bool next(double, Frame& frame) override { return reader_->read(frame); }

private:
    std::unique_ptr<VideoReader> reader_;
};

}  // namespace

bool isImagePath(const std::string& path) {
    static const char* const kStill[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".psd", ".pnm", ".ppm", ".pgm"};
    const std::string e = lowerExtension(path);
    for (const char* s : kStill) {
        if (e == s) return true;
    }
    return false;
}

Frame readImage(const std::string& path) {
    requireReadable(path);
    if (lowerExtension(path) == ".png") {
        media::Picture image;
        std::string error;
        if (!media::readPng(path, &image, &error)) throw failure(error);
        return frameFromPicture(image);
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (pixels == nullptr) throw failure("cannot read " + path + ": " + stbi_failure_reason());
    Frame frame = frameFromStraight(pixels, width, height);
    stbi_image_free(pixels);
    return frame;
}

std::unique_ptr<FrameSource> openInput(const InputRequest& request) {
    if (request.path.empty()) return std::make_unique<FootageSource>(request);
    if (SequencePattern::isPattern(request.path)) return std::make_unique<SequenceSource>(request);
    requireReadable(request.path);
    if (isImagePath(request.path)) return std::make_unique<StillSource>(request);
    return std::make_unique<VideoSource>(request);
}

}  // namespace zt::cli
