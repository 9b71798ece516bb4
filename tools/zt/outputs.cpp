#include "tools/zt/outputs.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "media/png_io.h"
#include "tools/zt/args.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/ffmpeg.h"
#include "tools/zt/sequence_pattern.h"
#include "tools/zt/system.h"

namespace fs = std::filesystem;

namespace zt::cli {
namespace {

bool hasPngExtension(const std::string& path) { return lowerExtension(path) == ".png"; }

class ImageSink final : public FrameSink {
public:
    explicit ImageSink(const OutputRequest& request) : temp_(files_.stage(request.path)) {}
    void write(const Frame& frame) override { last_ = frame; }
    void commit() override {
        if (last_.width == 0) throw failure("no frame was rendered");
        writeFramePng(temp_, last_);
        files_.commit();
    }

private:
    StagedFiles files_;
    std::string temp_;
    Frame last_;
};

class SequenceSink final : public FrameSink {
public:
    explicit SequenceSink(const OutputRequest& request) : pattern_(request.path) {
        next_ = files_.stage(pattern_.fileName(0));
    }
    void write(const Frame& frame) override {
        if (next_.empty()) next_ = files_.stage(pattern_.fileName(count_));
        writeFramePng(next_, frame);
        next_.clear();
        ++count_;
    }
    void commit() override {
        if (count_ == 0) throw failure("no frame was rendered");
        files_.commit();
    }

private:
    StagedFiles files_;
    SequencePattern pattern_;
    std::string next_;
    unsigned long count_ = 0;
};

class VideoSink final : public FrameSink {
public:
    VideoSink(const OutputRequest& request, const VideoFormat& format)
        : writer_(files_.stage(request.path), request.path, format, request.width, request.height, request.fps) {}
    void write(const Frame& frame) override {
        writer_.write(frame);
        ++count_;
    }
    void commit() override {
        if (count_ == 0) throw failure("no frame was rendered");
        writer_.finish();
        files_.commit();
    }

private:
    StagedFiles files_;  // declared first: ffmpeg stops before its file goes
    VideoWriter writer_;
    long count_ = 0;
};

}  // namespace

StagedFiles::~StagedFiles() {
    if (committed_) return;
    std::error_code ignored;
    for (const auto& [temp, target] : files_) fs::remove(fs::u8path(temp), ignored);
    // Innermost first; a folder that is not empty stays.
    for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it) fs::remove(*it, ignored);
}

std::string StagedFiles::stage(const std::string& target) {
    const fs::path t = fs::u8path(target);
    if (t.filename().empty()) throw usageError("\"" + target + "\" names a folder, not a file");
    const fs::path folder = t.parent_path().empty() ? fs::path(".") : t.parent_path();
    makeFolders(folder);
    const std::string temp =
        (folder / fs::u8path("." + t.filename().string() + ".zt-" + std::to_string(processId()) + "-" +
                             std::to_string(files_.size()) + ".part"))
            .string();
    std::string why;
    if (!createNewFile(temp, why)) throw failure("cannot write to folder " + folder.string() + ": " + why);
    files_.emplace_back(temp, target);
    return temp;
}

void StagedFiles::commit() {
    for (const auto& [temp, target] : files_) {
        // Replaces an existing target, on Windows too (std::rename does not
        // there).
        std::error_code error;
        fs::rename(fs::u8path(temp), fs::u8path(target), error);
        if (error) throw failure("cannot write " + target + ": " + error.message());
    }
    committed_ = true;
}

void StagedFiles::makeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (fs::create_directory(*it, ec)) {
            createdFolders_.push_back(*it);
        } else if (ec && ec != std::errc::file_exists) {
            throw failure("cannot create folder " + it->string() + ": " + ec.message());
        }
    }
    if (!fs::is_directory(folder, ec)) throw failure("cannot write to " + folder.string() + ": not a folder");
}

void writeFramePng(const std::string& path, const Frame& frame) {
    std::string error;
    if (!media::writePng(path, pictureFromFrame(frame), &error)) throw failure(error);
}

OutputKind outputKind(const std::string& path) {
    if (SequencePattern::isPattern(path)) {
        SequencePattern check(path);
        if (!hasPngExtension(path)) {
            throw usageError("numbered frames are written as PNG: end \"" + path + "\" in .png");
        }
        return OutputKind::Sequence;
    }
    if (hasPngExtension(path)) return OutputKind::Image;
    if (videoFormatFor(path) != nullptr) return OutputKind::Video;
    throw usageError("cannot tell what to write to \"" + path + "\": give a .png picture, numbered frames such as " +
                     "frames/%04d.png, or a video file (" + videoExtensions() + ")");
}

std::unique_ptr<FrameSink> openOutput(const OutputRequest& request) {
    switch (outputKind(request.path)) {
        case OutputKind::Image: return std::make_unique<ImageSink>(request);
        case OutputKind::Sequence: return std::make_unique<SequenceSink>(request);
        case OutputKind::Video: break;
    }
    const VideoFormat& format = *videoFormatFor(request.path);
    if (format.evenSize && (request.width % 2 != 0 || request.height % 2 != 0)) {
        throw usageError(format.extension + " video needs an even width and height, not " +
                         std::to_string(request.width) + "x" + std::to_string(request.height));
    }
    requireProgram("ffmpeg");
    return std::make_unique<VideoSink>(request, format);
}

void requireWritableFolder(const std::string& path) {
    const fs::path folder = fs::u8path(path).parent_path().empty() ? fs::path(".") : fs::u8path(path).parent_path();
    std::string why;
    if (!canWriteIn(folder.string(), why)) throw failure("cannot write to folder " + folder.string() + ": " + why);
}

void writeFileAtomically(const std::string& path, const std::string& text) {
    StagedFiles files;
    const std::string temp = files.stage(path);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f == nullptr || std::fclose(f) != 0 || !written) throw failure("cannot write " + path);
    files.commit();
}

}  // namespace zt::cli
