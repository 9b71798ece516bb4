// Where the pictures go: one picture (PNG or JPEG, the last frame), numbered
// pictures, a video file, or standard output ("-": a video or pictures one
// after another). Files are written under temporary names next to their
// targets and moved into place only when the whole run succeeded, so a
// failure leaves no partial output behind.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/zt/ffmpeg.h"
#include "tools/zt/frame.h"

namespace zt::cli {

enum class OutputKind { Image, Sequence, Video };
// JPEG has no alpha: its pictures are laid over black.
enum class PictureType { Png, Jpeg };

struct OutputForm {
    OutputKind kind = OutputKind::Image;
    PictureType picture = PictureType::Png;  // Image and Sequence
    const VideoFormat* video = nullptr;      // Video
    // "-": a video, or pictures one after another (a Sequence).
    bool standardOutput = false;
};

// From the path's form, for "-" from `format` (mov, mkv, webm, mp4, png,
// jpg); throws a usage CliError for a form we do not write.
OutputForm outputForm(const std::string& path, const std::string& format = "");
// "mov, mkv, webm, mp4, png or jpg", for messages and help.
std::string streamFormats();

struct OutputRequest {
    std::string path;
    int width = 0;
    int height = 0;
    double fps = 25.0;  // video only
    std::string format;         // for "-"
    bool keepExisting = false;  // -n: replace no file that is there
    long frames = -1;           // the frames the run writes: -n checks their numbers
    const AudioCut* audio = nullptr;  // video only
};

class FrameSink {
public:
    // Without commit(), removes what the sink wrote and the folders it made.
    virtual ~FrameSink() = default;
    virtual void write(const Frame& frame) = 0;
    // Finishes the files and moves them into place. Throws a CliError.
    virtual void commit() = 0;
    // After commit(), what the user should know of the folder: numbered
    // pictures of an earlier run after the last one written. Empty if none.
    virtual std::string notice() const { return {}; }
};

// Creates missing folders and a first temporary file, so an unwritable
// target fails before any rendering; with keepExisting, refuses a target
// that is there. Throws a CliError.
std::unique_ptr<FrameSink> openOutput(const OutputRequest& request);

// Files written under temporary names beside their targets and moved into
// place together by commit(); without it, the temporary files and the folders
// made for them are removed.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    // An empty temporary file beside `target`, its folder made if missing;
    // its path. Throws a CliError.
    std::string stage(const std::string& target);
    // From now on commit() replaces no file: one that appeared meanwhile is
    // an error.
    void keepExisting() { keepExisting_ = true; }
    // Throws a CliError.
    void commit();

private:
    void makeFolders(const std::filesystem::path& folder);

    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<std::filesystem::path> createdFolders_;
    bool keepExisting_ = false;
    bool committed_ = false;
};

// Writes a frame as an 8-bit RGBA PNG. Throws a CliError.
void writeFramePng(const std::string& path, const Frame& frame);
// A frame's file bytes: 8-bit RGBA PNG, or JPEG over black. Throws a CliError.
std::vector<uint8_t> encodeFrame(const Frame& frame, PictureType type);

// Throws a CliError unless the folder of `path` exists and can be written.
void requireWritableFolder(const std::string& path);

// Writes `text` to `path` the same way: whole or not at all.
void writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace zt::cli
