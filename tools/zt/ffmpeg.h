// Video in and out through the ffmpeg program: raw RGBA frames over pipes,
// so no codec is written here. Paths reach ffmpeg as "file:" URLs in an
// argument vector, so a name starting with '-' or holding ':' stays a name.
#pragma once

#include <string>
#include <vector>

#include "tools/zt/frame.h"
#include "tools/zt/subprocess.h"

namespace zt::cli {

// The program's path; throws a CliError saying how to install it.
std::string requireProgram(const std::string& name);

// A rate as ffprobe writes it ("30000/1001", "25"); 0 when it is none.
double frameRate(const std::string& text);

struct VideoInfo {
    int width = 0;
    int height = 0;
    double fps = 0.0;  // 0 when the file does not say
    long frames = -1;  // -1 when unknown
    bool audio = false;  // the file has a sound stream
    // ffmpeg's native VP8/VP9 decoders drop the alpha side stream; libvpx
    // keeps it, so such files are decoded with it.
    std::string decoder;
};

// Throws a CliError when ffprobe cannot read a video stream from `path`;
// messages name it as `shownAs`.
VideoInfo probeVideo(const std::string& path, const std::string& shownAs);

struct VideoFormat {
    std::string extension;  // lower case, with the dot
    std::string muxer;
    std::string codec;
    std::string pixelFormat;
    bool alpha = false;
    bool evenSize = false;  // 4:2:0 without alpha support needs even sides
    std::vector<std::string> extra;
    // The codec the input's sound is encoded with, one the container takes.
    std::vector<std::string> audio;
    // What the muxer needs to write into a pipe, which cannot seek back.
    std::vector<std::string> streaming;
};

// By the file's extension; null when it names no video format we write.
const VideoFormat* videoFormatFor(const std::string& path);
// By its name without the dot ("mov"); null for none we write.
const VideoFormat* videoFormatNamed(const std::string& name);
// ".mov, .webm, ..." for messages and help.
std::string videoExtensions();

// The part of an input's sound that goes with the frames written.
struct AudioCut {
    std::string path;
    double startSeconds = 0.0;
    double seconds = 0.0;
};

// What names standard input and output in place of a file.
constexpr const char* kStandardStream = "-";

class VideoReader {
public:
    // Decodes the first video stream, scaled to width x height, from the
    // frame `firstFrame` on (the video's own numbering), at most `maxFrames`
    // frames (all when negative). Messages name the file as `shownAs`.
    VideoReader(const std::string& path, const std::string& shownAs, const VideoInfo& info, int width, int height,
                long firstFrame, long maxFrames);
    // The next frame; false at the end. Throws a CliError when ffmpeg fails.
    bool read(Frame& frame);

private:
    std::string path_;
    int width_;
    int height_;
    ChildProcess child_;
    std::vector<uint8_t> rows_;
    bool ended_ = false;
};

class VideoWriter {
public:
    // Writes into `path`, or standard output for kStandardStream; messages
    // name the file as `shownAs`. With `audio`, that part of its file's
    // first sound stream comes along.
    VideoWriter(const std::string& path, const std::string& shownAs, const VideoFormat& format, int width, int height,
                double fps, const AudioCut* audio = nullptr);
    void write(const Frame& frame);
    // Ends the stream and waits for ffmpeg; throws a CliError on failure.
    void finish();

private:
    std::string shownAs_;
    bool alpha_;
    ChildProcess child_;
    std::vector<uint8_t> rows_;
};

}  // namespace zt::cli
