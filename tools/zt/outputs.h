// Where the pictures go: one PNG (the last frame), a numbered PNG sequence
// or a video file. Everything is written under temporary names next to its
// target and moved into place only when the whole run succeeded, so a
// failure leaves no partial output behind.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/zt/frame.h"

namespace zt::cli {

enum class OutputKind { Image, Sequence, Video };

// From the path's form alone; throws a usage CliError for a form we do not
// write.
OutputKind outputKind(const std::string& path);

struct OutputRequest {
    std::string path;
    int width = 0;
    int height = 0;
    double fps = 25.0;  // video only
};

class FrameSink {
public:
    // Without commit(), removes what the sink wrote and the folders it made.
    virtual ~FrameSink() = default;
    virtual void write(const Frame& frame) = 0;
    // Finishes the files and moves them into place. Throws a CliError.
    virtual void commit() = 0;
};

// Creates missing folders and a first temporary file, so an unwritable
// target fails before any rendering. Throws a CliError.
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
    // Throws a CliError.
    void commit();

private:
    void makeFolders(const std::filesystem::path& folder);

    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<std::filesystem::path> createdFolders_;
    bool committed_ = false;
};

// Writes a frame as an 8-bit RGBA PNG. Throws a CliError.
void writeFramePng(const std::string& path, const Frame& frame);

// Throws a CliError unless the folder of `path` exists and can be written.
void requireWritableFolder(const std::string& path);

// Writes `text` to `path` the same way: whole or not at all.
void writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace zt::cli
