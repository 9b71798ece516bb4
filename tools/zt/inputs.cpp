/*
 * Turns an input request into a FrameSource that hands out frames of one fixed size. openInput
 * chooses the source: no path gives the built-in footage, standard input is first spooled to a
 * file and judged by its first bytes, a numbered pattern gives a sequence, and other paths are
 * judged by extension. Each constructor opens or probes its input and settles the size, so a bad
 * input is reported before a frame is asked for. begin then picks the stretch of a clip to read,
 * and next delivers it frame by frame.
 */
#include "tools/zt/inputs.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "media/png_io.h"
#include "tools/zt/args.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/ffmpeg.h"
#include "tools/zt/progress.h"
#include "tools/zt/sequence_pattern.h"
#include "tools/zt/system.h"

namespace fs = std::filesystem;

namespace zt::cli {
namespace {

constexpr const char* kStandardInput = "standard input";

void requireReadable(const std::string& path) {
    const std::string why = whyNotReadable(path);
    if (!why.empty()) throw failure("cannot read " + path + ": " + why);
}

// Each side falls back by itself: 320 by 0 asked of a 640 by 360 source gives 320 by 360.
void chooseSize(const InputRequest& request, int ownWidth, int ownHeight, int& width, int& height) {
    width = request.width > 0 ? request.width : ownWidth;
    height = request.height > 0 ? request.height : ownHeight;
}

// Standard input read to its end into a temporary file, removed with it:
// ffmpeg reads a video twice (its size, rate and length first, then its
// frames, and its sound again for the output).
class SpooledInput {
public:
    SpooledInput() {
        // Without this check the read below would sit waiting for someone to type.
        if (stdinIsTerminal()) {
            throw usageError("-i - reads standard input, which is a terminal here: pipe a picture or a video into zt");
        }
        path_ = (fs::temp_directory_path() / fs::u8path("zt-input-" + std::to_string(processId()))).u8string();
        std::string why;
        if (!createNewFile(path_, why)) throw failure("cannot keep standard input in " + path_ + ": " + why);
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        std::vector<uint8_t> buffer(1 << 20);
        bool written = f != nullptr;
        long n = 0;
        // The loop ends on a short write, at the end of input (0) or on a read error (negative).
        // written is tested first, so nothing is read when the file did not open.
        while (written && (n = readStandardInput(buffer.data(), buffer.size())) > 0) {
            if (interrupted()) break;
            written = std::fwrite(buffer.data(), 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
        }
        // fclose comes before the test of written, so an open file is closed even after a failed
        // write. Its own result counts too, because the last buffered bytes may only reach the
        // disk here.
        if (f == nullptr || std::fclose(f) != 0 || !written) {
            throw failure("cannot keep standard input in " + path_ + ": the disk may be full");
        }
        // Tested before n, so a read that failed while the user interrupted is reported as an
        // interruption.
        if (interrupted()) throw interruption("interrupted; nothing was written");
        if (n < 0) throw failure("cannot read standard input");
        std::error_code ec;
        // On an error file_size returns the largest value, not 0, so only a file known to hold
        // nothing is called empty.
        if (fs::file_size(fs::u8path(path_), ec) == 0) throw failure("standard input is empty");
    }
    ~SpooledInput() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove(fs::u8path(path_), ignored);
    }
    // A copy would remove the file while the other object still names it.
    SpooledInput(const SpooledInput&) = delete;
    SpooledInput& operator=(const SpooledInput&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Draws each picture from the time asked for, so it has no end: frames_ keeps its -1 and fps_ its
// 0.
class FootageSource final : public FrameSource {
public:
    explicit FootageSource(const InputRequest& request) : background_(request.background) {
        chooseSize(request, kFootageWidth, kFootageHeight, width_, height_);
        shownAs_ = "the built-in footage";
    }
    bool next(double seconds, Frame& frame) override {
        frame = frameFromPicture(media::footageFrame(width_, height_, seconds, background_));
        return true;
    }

private:
    media::Background background_;
};

Frame readImageAs(const std::string& path, bool png, const std::string& shownAs);

// Decodes and scales the picture once, in the constructor, and then gives out copies whatever the
// time. The file is not needed after construction.
class StillSource final : public FrameSource {
public:
    StillSource(const InputRequest& request, const std::string& path, bool png, const std::string& shownAs) {
        shownAs_ = shownAs;
        Frame own = readImageAs(path, png, shownAs);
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

// Reads one numbered file per frame. The first picture sets the size, and later ones of another
// size are scaled to it.
class SequenceSource final : public FrameSource {
public:
    explicit SequenceSource(const InputRequest& request) : pattern_(request.path) {
        shownAs_ = request.path;
        // Numbering may start anywhere from 0 to 4, as ffmpeg's reader allows.
        for (first_ = 0; first_ <= 4 && !exists(first_); ++first_) {
        }
        if (first_ > 4) throw failure("cannot read " + request.path + ": no file " + pattern_.fileName(0) + " to " +
                                      pattern_.fileName(4) + " exists");
        // Counts up to the first gap: files 3, 4, 5 and 7 give first_ 3 and frames_ 3, and file 7
        // is not read.
        frames_ = 0;
        while (exists(first_ + static_cast<unsigned long>(frames_))) ++frames_;
        const Frame firstFrame = readImage(pattern_.fileName(first_));
        chooseSize(request, firstFrame.width, firstFrame.height, width_, height_);
    }
    // Positions count from the first file found, not from its number. From here on frames_ is the
    // position where reading stops: first 10 and count 5 of 100 frames make it 15.
    void begin(long first, long count) override {
        done_ = first;
        if (count >= 0 && first + count < frames_) frames_ = first + count;
    }
    bool next(double, Frame& frame) override {
        if (done_ >= frames_) return false;
        // done_ moves on before the file is read, so after a throw the next call goes to the
        // following file.
        frame = resized(readImage(pattern_.fileName(first_ + static_cast<unsigned long>(done_++))), width_, height_);
        return true;
    }

private:
    // A file whose state cannot be asked counts as absent, since the error code is dropped.
    bool exists(unsigned long number) const {
        std::error_code ec;
        return fs::is_regular_file(fs::u8path(pattern_.fileName(number)), ec);
    }
    SequencePattern pattern_;
    unsigned long first_ = 0;
    long done_ = 0;
};

// Probes the video when constructed, but starts no reader until begin or the first next.
class VideoSource final : public FrameSource {
public:
    VideoSource(const InputRequest& request, const std::string& path, const std::string& shownAs,
                std::shared_ptr<SpooledInput> spool = nullptr)
        : path_(path), spool_(std::move(spool)) {
        shownAs_ = shownAs;
        info_ = probeVideo(path, shownAs);
        chooseSize(request, info_.width, info_.height, width_, height_);
        fps_ = info_.fps;
        frames_ = info_.frames;
        // Left empty for a video without sound, which is how callers learn there is none.
        if (info_.audio) audioPath_ = path;
    }
    void begin(long first, long count) override {
        reader_ = std::make_unique<VideoReader>(path_, shownAs_, info_, width_, height_, first, count);
    }
    bool next(double, Frame& frame) override {
        // Without a begin call the whole clip is read from its first frame.
        if (!reader_) begin(0, -1);
        return reader_->read(frame);
    }

private:
    std::string path_;
    std::shared_ptr<SpooledInput> spool_;  // kept while ffmpeg reads it
    VideoInfo info_;
    // Declared after spool_, so it is destroyed first, before the temporary file can be removed.
    std::unique_ptr<VideoReader> reader_;
};

// A picture file through libpng or stb_image; messages name it `shownAs`.
Frame readImageAs(const std::string& path, bool png, const std::string& shownAs) {
    if (png) {
        media::Picture image;
        std::string error;
        if (!media::readPng(path, &image, &error)) {
            // libpng names the file it was given.
            if (shownAs != path) error = "cannot read " + shownAs + " as a PNG";
            throw failure(error);
        }
        return frameFromPicture(image);
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and is not used.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (pixels == nullptr) throw failure("cannot read " + shownAs + ": " + stbi_failure_reason());
    Frame frame = frameFromStraight(pixels, width, height);
    stbi_image_free(pixels);
    return frame;
}

// Bytes are widened before shifting, so a high first byte cannot run into a sign bit. The bytes 0,
// 0, 1, 2 give 258.
uint32_t bigEndian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Whether anything follows the IEND chunk of the PNG the file starts with.
bool morePngsFollow(std::FILE* f) {
    unsigned char header[8];
    // Starts after the 8-byte signature and hops from chunk to chunk. A PNG's first chunk, IHDR,
    // has 13 data bytes, so at goes from 8 to 33.
    for (long at = 8; std::fseek(f, at, SEEK_SET) == 0 && std::fread(header, 1, 8, f) == 8;) {
        // Length, type, data, CRC.
        at += 12 + static_cast<long>(bigEndian(header));
        if (std::memcmp(header + 4, "IEND", 4) == 0) {
            // Seeking past the end can succeed, so only reading a byte proves that something
            // follows.
            return std::fseek(f, at, SEEK_SET) == 0 && std::fgetc(f) != EOF;
        }
    }
    // A file that breaks off before IEND counts as a single picture.
    return false;
}

}  // namespace

StreamContent contentOf(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A file that does not open is passed on as video, leaving the error to whatever reads it
    // next.
    if (f == nullptr) return StreamContent::Video;
    unsigned char head[8] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    // Checking n keeps a file shorter than the signature from matching.
    const auto starts = [&](const char* magic, size_t size) { return n >= size && std::memcmp(head, magic, size) == 0; };
    StreamContent content = StreamContent::Video;
    if (starts("\x89PNG\r\n\x1a\n", 8)) {
        content = morePngsFollow(f) ? StreamContent::Video : StreamContent::Png;
    } else if (starts("\xff\xd8\xff", 3) || starts("BM", 2) || starts("8BPS", 4) || starts("P5\n", 3) ||
               starts("P6\n", 3)) {
        content = StreamContent::OtherPicture;
    }
    std::fclose(f);
    return content;
}

// Looks at the name alone; the file need not exist.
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
    // The extension picks the decoder here, not the content: a PNG named .jpg goes to stb_image.
    return readImageAs(path, lowerExtension(path) == ".png", path);
}

std::unique_ptr<FrameSource> openInput(const InputRequest& request) {
    if (request.path.empty()) return std::make_unique<FootageSource>(request);
    if (request.path == kStandardStream) {
        auto spool = std::make_shared<SpooledInput>();
        switch (contentOf(spool->path())) {
            // A still is fully in memory once constructed, so the spooled file may go when this
            // function returns.
            case StreamContent::Png: return std::make_unique<StillSource>(request, spool->path(), true, kStandardInput);
            case StreamContent::OtherPicture:
                return std::make_unique<StillSource>(request, spool->path(), false, kStandardInput);
            case StreamContent::Video: break;
        }
        // The source shares ownership of the spool, which keeps the file in place for as long as
        // frames are read.
        return std::make_unique<VideoSource>(request, spool->path(), kStandardInput, spool);
    }
    // Tested before requireReadable, because a pattern is not itself the name of a file.
    if (SequencePattern::isPattern(request.path)) return std::make_unique<SequenceSource>(request);
    requireReadable(request.path);
    if (isImagePath(request.path)) {
        return std::make_unique<StillSource>(request, request.path, lowerExtension(request.path) == ".png",
                                             request.path);
    }
    return std::make_unique<VideoSource>(request, request.path, request.path);
}

}  // namespace zt::cli
