/*
 * Turns an output path and a --format value into a sink that takes rendered frames and delivers
 * them as pictures or video. openOutput classifies the path with outputForm, checks the request
 * and builds the matching sink, which expects write for each frame and then commit. The sinks that
 * write files share StagedFiles, which hands out temporary names and renames them to their targets
 * in commit. Pictures for standard output skip staging, since bytes already sent cannot be taken
 * back.
 */
#include "tools/zt/outputs.h"

#include <stb/stb_image_write.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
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

// JPEG's usual quality for keeping: no blocks to see, a fraction of a PNG.
constexpr int kJpegQuality = 95;

std::optional<PictureType> pictureTypeOf(const std::string& path) {
    const std::string e = lowerExtension(path);
    if (e == ".png") return PictureType::Png;
    if (e == ".jpg" || e == ".jpeg") return PictureType::Jpeg;
    return std::nullopt;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& shownAs) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The null test comes first because fclose must not get a null pointer. fclose runs even after
    // a short write, to release the handle, and its result counts because buffered bytes may be
    // written only then.
    if (f == nullptr || std::fclose(f) != 0 || !written) throw failure("cannot write " + shownAs);
}

void writeFramePicture(const std::string& path, const Frame& frame, PictureType type, const std::string& shownAs) {
    if (type == PictureType::Png) {
        writeFramePng(path, frame);
    } else {
        writeBytes(path, encodeFrame(frame, type), shownAs);
    }
}

std::string refusal(const std::string& what) {
    return what + "; -n keeps what is there (without -n it is replaced)";
}

class ImageSink final : public FrameSink {
public:
    ImageSink(const OutputRequest& request, PictureType type)
        : temp_(files_.stage(request.path)), path_(request.path), type_(type) {
        if (request.keepExisting) files_.keepExisting();
    }
    // Each frame overwrites the one before, so a run of 100 frames encodes just the hundredth, in
    // commit.
    void write(const Frame& frame) override { last_ = frame; }
    void commit() override {
        if (last_.width == 0) throw failure("no frame was rendered");
        writeFramePicture(temp_, last_, type_, path_);
        files_.commit();
    }

private:
    StagedFiles files_;
    std::string temp_;
    std::string path_;
    PictureType type_;
    Frame last_;
};

class SequenceSink final : public FrameSink {
public:
    SequenceSink(const OutputRequest& request, PictureType type) : pattern_(request.path), type_(type) {
        if (request.keepExisting) {
            std::vector<unsigned long> taken;
            for (unsigned long n : pattern_.existingNumbers()) {
                // With a negative frames there is no upper limit and every existing number
                // clashes. With frames = 10 the run writes 0 to 9: an existing 9 is refused, an
                // existing 10 is not.
                if (request.frames < 0 || n < static_cast<unsigned long>(request.frames)) taken.push_back(n);
            }
            if (!taken.empty()) {
                throw usageError(refusal(std::to_string(taken.size()) + " of the files this run writes exist (" +
                                         pattern_.fileName(taken.front()) +
                                         (taken.size() > 1 ? " to " + pattern_.fileName(taken.back()) : "") + ")"));
            }
            files_.keepExisting();
        }
        // Stages frame 0 before any rendering, so a folder that cannot be written fails at once.
        // It follows the -n test, so a refused run creates no folder or file. write uses this name
        // for the first frame and stages the later ones as they arrive.
        next_ = files_.stage(pattern_.fileName(0));
    }
    void write(const Frame& frame) override {
        if (next_.empty()) next_ = files_.stage(pattern_.fileName(count_));
        writeFramePicture(next_, frame, type_, pattern_.fileName(count_));
        next_.clear();
        ++count_;
    }
    void commit() override {
        if (count_ == 0) throw failure("no frame was rendered");
        files_.commit();
    }
    std::string notice() const override {
        std::vector<unsigned long> after;
        for (unsigned long n : pattern_.existingNumbers()) {
            // Frames are numbered from 0, so count_ is the first number this run did not write.
            // After 48 frames, 0 to 47 are new and an existing 48 or 60 is left over.
            if (n >= count_) after.push_back(n);
        }
        if (after.empty()) return {};
        const std::string range = after.size() == 1 ? pattern_.fileName(after.front())
                                                    : pattern_.fileName(after.front()) + " to " +
                                                          pattern_.fileName(after.back());
        return range + " (" + std::to_string(after.size()) + (after.size() == 1 ? " file" : " files") +
               ") of an earlier run are still there after the new last frame " + pattern_.fileName(count_ - 1);
    }

private:
    StagedFiles files_;
    SequencePattern pattern_;
    PictureType type_;
    std::string next_;
    unsigned long count_ = 0;
};

// Pictures one after another on standard output, as ffmpeg's image pipes
// write them.
class StreamSink final : public FrameSink {
public:
    explicit StreamSink(PictureType type) : type_(type) {}
    void write(const Frame& frame) override {
        const std::vector<uint8_t> bytes = encodeFrame(frame, type_);
        if (!writeStandardOutput(bytes.data(), bytes.size())) {
            throw failure("cannot write to standard output: its reader has gone");
        }
        ++count_;
    }
    void commit() override {
        if (count_ == 0) throw failure("no frame was rendered");
    }

private:
    PictureType type_;
    long count_ = 0;
};

class VideoSink final : public FrameSink {
public:
    // For a stream, -n does not apply and files_ stays empty. Otherwise stage creates the file
    // before VideoWriter is built; if that constructor throws, files_ is already complete and its
    // destructor removes the file.
    VideoSink(const OutputRequest& request, const VideoFormat& format) {
        const bool toStream = request.path == kStandardStream;
        if (request.keepExisting && !toStream) files_.keepExisting();
        writer_ = std::make_unique<VideoWriter>(toStream ? request.path : files_.stage(request.path),
                                                toStream ? "standard output" : request.path, format, request.width,
                                                request.height, request.fps, request.audio);
    }
    void write(const Frame& frame) override {
        writer_->write(frame);
        ++count_;
    }
    void commit() override {
        if (count_ == 0) throw failure("no frame was rendered");
        // finish comes before the rename, so the file is complete when it appears under its target
        // name. For a stream, the commit after it has nothing to move.
        writer_->finish();
        files_.commit();
    }

private:
    StagedFiles files_;  // declared first: ffmpeg stops before its file goes
    std::unique_ptr<VideoWriter> writer_;
    long count_ = 0;
};

}  // namespace

// Also runs after a commit that threw partway: temporary names already renamed are gone, and
// removing a missing path does nothing. Errors are dropped because a destructor must not throw.
StagedFiles::~StagedFiles() {
    if (committed_) return;
    std::error_code ignored;
    for (const auto& [temp, target] : files_) fs::remove(fs::u8path(temp), ignored);
    // Innermost first; a folder that is not empty stays.
    for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it) fs::remove(*it, ignored);
}

std::string StagedFiles::stage(const std::string& target) {
    const fs::path t = fs::u8path(target);
    // A path that ends in a slash, or an empty one, has no file name.
    if (t.filename().empty()) throw usageError("\"" + target + "\" names a folder, not a file");
    const fs::path folder = t.parent_path().empty() ? fs::path(".") : t.parent_path();
    makeFolders(folder);
    // The temporary file sits in the target's own folder because a rename across file systems
    // would fail. The process id keeps parallel runs apart and files_.size() numbers the files of
    // one object: the fourth file of process 412, for frames/0003.png, is
    // frames/.0003.png.zt-412-3.part.
    const std::string temp =
        (folder / fs::u8path("." + t.filename().string() + ".zt-" + std::to_string(processId()) + "-" +
                             std::to_string(files_.size()) + ".part"))
            .string();
    std::string why;
    if (!createNewFile(temp, why)) throw failure("cannot write to folder " + folder.string() + ": " + why);
    // Recorded only once createNewFile has succeeded, so the destructor does not remove a file
    // this object did not make.
    files_.emplace_back(temp, target);
    return temp;
}

void StagedFiles::commit() {
    for (const auto& [temp, target] : files_) {
        std::error_code ec;
        // Looks again because the checks in openOutput and SequenceSink ran before rendering, and
        // a target may have been created since.
        if (keepExisting_ && fs::exists(fs::u8path(target), ec)) {
            throw usageError(refusal(target + " appeared while rendering"));
        }
        // Replaces an existing target, on Windows too (std::rename does not
        // there).
        std::error_code error;
        fs::rename(fs::u8path(temp), fs::u8path(target), error);
        if (error) throw failure("cannot write " + target + ": " + error.message());
    }
    committed_ = true;
}

// Climbs to the nearest existing ancestor, then creates the missing folders from the outside in.
// For a/b/c with only a present, missing holds a/b/c and a/b; a/b is created first, and
// createdFolders_ keeps that order for the destructor to undo in reverse.
void StagedFiles::makeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        // A root path is its own parent, so without this a missing root would loop forever.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // create_directory returns true only for a folder it made itself. One that another process
        // made meanwhile is accepted but not recorded, so cleanup leaves it alone.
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

std::vector<uint8_t> encodeFrame(const Frame& frame, PictureType type) {
    std::vector<uint8_t> bytes;
    if (type == PictureType::Png) {
        std::string error;
        if (!media::encodePng(pictureFromFrame(frame), &bytes, &error)) throw failure(error);
        return bytes;
    }
    std::vector<uint8_t> rows;
    straightFromFrame(frame, false, rows);
    // stb hands over the JPEG in pieces, so each call appends to the vector passed as context. The
    // lambda must capture nothing to convert to the plain function pointer stb takes.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* from = static_cast<const uint8_t*>(data);
        out->insert(out->end(), from, from + size);
    };
    // Pixels are passed with four components, but stb ignores the fourth for JPEG, so the colours
    // in rows are stored as they stand.
    if (stbi_write_jpg_to_func(append, &bytes, frame.width, frame.height, 4, rows.data(), kJpegQuality) == 0) {
        throw failure("cannot encode a JPEG of " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
    }
    return bytes;
}

std::string streamFormats() { return "mov, mkv, webm, mp4, png or jpg"; }

OutputForm outputForm(const std::string& path, const std::string& format) {
    OutputForm form;
    if (path == kStandardStream) {
        form.standardOutput = true;
        if (format.empty()) {
            throw usageError("-o - writes to standard output: say in what form with --format " + streamFormats());
        }
        std::string name = format;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "png" || name == "jpg" || name == "jpeg") {
            form.kind = OutputKind::Sequence;
            form.picture = name == "png" ? PictureType::Png : PictureType::Jpeg;
            return form;
        }
        form.video = videoFormatNamed(name);
        if (form.video == nullptr) {
            throw usageError("--format " + format + " is not one zt writes: give " + streamFormats());
        }
        form.kind = OutputKind::Video;
        return form;
    }
    if (!format.empty()) {
        throw usageError("--format is for -o -: the form of a file comes from its name (\"" + path + "\")");
    }
    // Patterns are tested before plain pictures, since frames/%04d.png also ends in .png and would
    // otherwise be taken for a single image.
    if (SequencePattern::isPattern(path)) {
        SequencePattern check(path);
        const auto type = pictureTypeOf(path);
        if (!type) throw usageError("numbered frames are written as PNG or JPEG: end \"" + path + "\" in .png or .jpg");
        form.kind = OutputKind::Sequence;
        form.picture = *type;
        return form;
    }
    if (const auto type = pictureTypeOf(path)) {
        form.picture = *type;
        return form;
    }
    form.video = videoFormatFor(path);
    if (form.video != nullptr) {
        form.kind = OutputKind::Video;
        return form;
    }
    throw usageError("cannot tell what to write to \"" + path + "\": give a .png or .jpg picture, numbered " +
                     "frames such as frames/%04d.png, a video file (" + videoExtensions() +
                     "), or - for standard output");
}

std::unique_ptr<FrameSink> openOutput(const OutputRequest& request) {
    const OutputForm form = outputForm(request.path, request.format);
    // Sequences are left out because their path is a pattern, not a file; SequenceSink checks the
    // numbers itself.
    if (request.keepExisting && !form.standardOutput && form.kind != OutputKind::Sequence) {
        std::error_code ec;
        if (fs::exists(fs::u8path(request.path), ec)) throw usageError(refusal(request.path + " exists"));
    }
    // Has to precede the switch, whose Sequence case would take "-" for a numbered pattern. A
    // video for standard output goes on to VideoSink.
    if (form.standardOutput && form.kind == OutputKind::Sequence) return std::make_unique<StreamSink>(form.picture);
    switch (form.kind) {
        case OutputKind::Image: return std::make_unique<ImageSink>(request, form.picture);
        case OutputKind::Sequence: return std::make_unique<SequenceSink>(request, form.picture);
        case OutputKind::Video: break;
    }
    const VideoFormat& format = *form.video;
    // Runs before VideoSink stages anything, so a 1280x719 request for such a format fails without
    // touching the folder.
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
    // If a step below throws, files is destroyed uncommitted and removes the temporary file; an
    // existing file at path keeps its old content until the rename.
    StagedFiles files;
    const std::string temp = files.stage(path);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f == nullptr || std::fclose(f) != 0 || !written) throw failure("cannot write " + path);
    files.commit();
}

}  // namespace zt::cli
