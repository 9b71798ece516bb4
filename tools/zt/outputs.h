// Where the pictures go: one PNG (the last frame), a numbered PNG sequence
// or a video file. Everything is written under temporary names next to its
// target and moved into place only when the whole run succeeded, so a
// failure leaves no partial output behind.
#pragma once

#include <memory>
#include <string>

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

// Throws a CliError unless the folder of `path` exists and can be written.
void requireWritableFolder(const std::string& path);

// Writes `text` to `path` the same way: whole or not at all.
void writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace zt::cli
