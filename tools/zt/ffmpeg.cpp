/*
 * Runs ffprobe and ffmpeg as child processes to learn what a video holds, to decode it into frames
 * and to encode frames back. A probe comes first, since its VideoInfo decides the decoder, the
 * seek time and whether scaling is needed. The argument builders turn that and a row of the format
 * table into a command line, and the reader and writer classes then move one raw frame per call
 * through a pipe. The raw stream has no headers, so both ends must agree on size and pixel layout
 * beforehand. A writer has to be finished explicitly for a failed encode to be reported.
 */
#include "tools/zt/ffmpeg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tools/zt/args.h"
#include "tools/zt/cli_error.h"

namespace zt::cli {
namespace {

// The lookups below return pointers into this table, which stay valid because it is built once and
// never changed. Its order is also the order the extensions are listed in messages.
const std::vector<VideoFormat>& formats() {
    static const std::vector<VideoFormat> f = {
        // QuickTime Animation: lossless RGB with alpha, read by every editor.
        // The sound is encoded again, so it is cut to the sample where the
        // frames written begin and end: AAC where editors expect it, Opus,
        // the one WebM takes of those players read, FLAC beside lossless FFV1.
        // MP4 and QuickTime go into a pipe as fragments, their index first.
        {".mov", "mov", "qtrle", "argb", true, false, {}, {"-c:a", "aac", "-b:a", "192k"},
         {"-movflags", "frag_keyframe+empty_moov"}},
        {".webm", "webm", "libvpx-vp9", "yuva420p", true, false, {"-crf", "30", "-b:v", "0"},
         {"-c:a", "libopus", "-b:a", "128k"}, {}},
        {".mkv", "matroska", "ffv1", "bgra", true, false, {}, {"-c:a", "flac"}, {}},
        {".mp4", "mp4", "libx264", "yuv420p", false, true, {"-crf", "18"}, {"-c:a", "aac", "-b:a", "192k"},
         {"-movflags", "frag_keyframe+empty_moov"}},
    };
    return f;
}

std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    // Trailing line ends are gone by now, so "a\nb\n" gives "b" rather than an empty last line.
    const auto nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

std::string formatRate(double fps) {
    char text[32];
    // Ten significant digits keep 30000/1001 as 29.97002997, while a whole rate prints simply as
    // 25.
    std::snprintf(text, sizeof text, "%.10g", fps);
    return text;
}

std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// How a user of this system gets the ffmpeg programs.
std::string howToGetFfmpeg() {
#if defined(_WIN32)
    return "get ffmpeg from ffmpeg.org and put ffmpeg.exe and ffprobe.exe in a folder on PATH";
#else
    return "install it (on Debian: apt-get install ffmpeg)";
#endif
}

// Seconds as ffmpeg reads them, to the microsecond.
std::string secondsText(double seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// ffmpeg applies options to the next file named, so the decoder and the seek must come before -i,
// and the scaling, frame limit and raw output format after it.
std::vector<std::string> readerArguments(const std::string& path, const VideoInfo& info, int width, int height,
                                         long firstFrame, long maxFrames) {
    std::vector<std::string> a = {requireProgram("ffmpeg"), "-hide_banner", "-loglevel", "error", "-nostdin"};
    if (!info.decoder.empty()) a.insert(a.end(), {"-c:v", info.decoder});
    // ffmpeg drops the frames before the time it seeks to; half a frame
    // early keeps the frame itself whatever the rounding of its time.
    if (firstFrame > 0 && info.fps > 0.0) {
        // At 25 fps, frame 10 gives 9.5 / 25 = 0.38 s, between frame 9 at 0.36 s and frame 10 at
        // 0.40 s.
        a.insert(a.end(), {"-ss", secondsText((static_cast<double>(firstFrame) - 0.5) / info.fps)});
    }
    // Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate, which would
    // upset frame counting.
    a.insert(a.end(), {"-i", "file:" + path, "-map", "0:v:0", "-fps_mode", "passthrough"});
    if (width != info.width || height != info.height) {
        a.insert(a.end(), {"-vf", "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=area"});
    }
    if (maxFrames >= 0) a.insert(a.end(), {"-frames:v", std::to_string(maxFrames)});
    a.insert(a.end(), {"-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"});
    return a;
}

std::vector<std::string> writerArguments(const std::string& path, const VideoFormat& format, int width, int height,
                                         double fps, const AudioCut* audio) {
    // Raw input says nothing about itself, so pixel format, size and rate are given before pipe:0.
    // With -nostdin no prompt can be answered, hence -y to overwrite an existing file.
    std::vector<std::string> a = {requireProgram("ffmpeg"), "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                  "-f", "rawvideo", "-pix_fmt", "rgba", "-s", sizeText(width, height),
                                  "-framerate", formatRate(fps), "-i", "pipe:0"};
    if (audio != nullptr) {
        // Placed before the second -i, the start and length cut only the sound file. The maps take
        // the picture from input 0, the pipe, and the sound from input 1.
        a.insert(a.end(), {"-ss", secondsText(audio->startSeconds), "-t", secondsText(audio->seconds), "-i",
                           "file:" + audio->path, "-map", "0:v:0", "-map", "1:a:0"});
    }
    a.insert(a.end(), {"-c:v", format.codec, "-pix_fmt", format.pixelFormat});
    a.insert(a.end(), format.extra.begin(), format.extra.end());
    if (audio != nullptr) a.insert(a.end(), format.audio.begin(), format.audio.end());
    const bool toPipe = path == kStandardStream;
    if (toPipe) a.insert(a.end(), format.streaming.begin(), format.streaming.end());
    // The muxer is named outright because a pipe has no extension to infer it from.
    a.insert(a.end(), {"-f", format.muxer, toPipe ? "pipe:1" : "file:" + path});
    return a;
}

}  // namespace

double frameRate(const std::string& text) {
    const auto slash = text.find('/');
    // "30000/1001" gives about 29.97 and "25" is divided by 1. "0/0", or text without a number,
    // fails the test below and gives 0.
    const double num = std::atof(text.substr(0, slash).c_str());
    const double den = slash == std::string::npos ? 1.0 : std::atof(text.substr(slash + 1).c_str());
    return den > 0.0 && num > 0.0 ? num / den : 0.0;
}

std::string requireProgram(const std::string& name) {
    if (auto path = findProgram(name)) return *path;
    throw failure("video needs the " + name + " program, which is not on PATH; " + howToGetFfmpeg());
}

VideoInfo probeVideo(const std::string& path, const std::string& shownAs) {
    // Every stream, one section each: the first video stream's fields, and
    // whether there is sound.
    const RunResult r = runCapture({requireProgram("ffprobe"), "-v", "error", "-count_packets", "-show_entries",
                                    "stream=codec_type,codec_name,width,height,r_frame_rate,avg_frame_rate,"
                                    "nb_read_packets:stream_tags=alpha_mode",
                                    "-of", "default=noprint_wrappers=0", "file:" + path});
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> section;
    bool videoFound = false;
    VideoInfo info;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // A Windows ffprobe ends its lines with "\r\n".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The closing marker is where a stream's fields are complete. Only the first video stream
        // is kept, and the section is cleared so that a tag such as alpha_mode cannot carry over
        // into the next stream.
        if (line == "[/STREAM]") {
            if (section["codec_type"] == "audio") info.audio = true;
            if (section["codec_type"] == "video" && !videoFound) {
                fields = section;
                videoFound = true;
            }
            section.clear();
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos) section[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // A field that was not reported reads as empty text and so as 0, which sends a file without a
    // video stream into the error below.
    info.width = std::atoi(fields["width"].c_str());
    info.height = std::atoi(fields["height"].c_str());
    if (r.status != 0 || info.width <= 0 || info.height <= 0) {
        // For a.mov, "file:a.mov: Invalid data" is cut by 5 + 5 + 2 characters to "Invalid data",
        // as the message already names the file.
        std::string why = lastLine(r.err);
        // ffprobe names the file by the URL it was given.
        if (why.rfind("file:" + path + ": ", 0) == 0) why.erase(0, 5 + path.size() + 2);
        if (why.empty() && r.status == 0) why = "no video stream in it";
        throw failure("cannot read " + shownAs + " as a picture or video" + (why.empty() ? "" : ": " + why));
    }
    info.fps = frameRate(fields["r_frame_rate"]);
    // ffprobe can report 0/0 for the first rate, so the average serves as the fallback.
    if (info.fps <= 0.0) info.fps = frameRate(fields["avg_frame_rate"]);
    const std::string packets = fields["nb_read_packets"];
    // The count may be text such as N/A; testing for a digit leaves `frames` at -1, where a plain
    // conversion would claim 0.
    if (!packets.empty() && std::isdigit(static_cast<unsigned char>(packets[0]))) {
        info.frames = std::atol(packets.c_str());
    }
    if (fields["TAG:alpha_mode"] == "1") {
        if (fields["codec_name"] == "vp9") info.decoder = "libvpx-vp9";
        if (fields["codec_name"] == "vp8") info.decoder = "libvpx";
    }
    return info;
}

const VideoFormat* videoFormatFor(const std::string& path) {
    const std::string e = lowerExtension(path);
    for (const VideoFormat& f : formats()) {
        if (f.extension == e) return &f;
    }
    return nullptr;
}

const VideoFormat* videoFormatNamed(const std::string& name) {
    for (const VideoFormat& f : formats()) {
        if (f.extension == "." + name) return &f;
    }
    return nullptr;
}

std::string videoExtensions() {
    std::string s;
    for (const VideoFormat& f : formats()) s += (s.empty() ? "" : ", ") + f.extension;
    return s;
}

// The child starts here, so a missing ffmpeg throws from the constructor. Its error stream is
// inherited, letting ffmpeg's own messages reach the user, and `rows_` holds exactly one frame.
VideoReader::VideoReader(const std::string& path, const std::string& shownAs, const VideoInfo& info, int width,
                         int height, long firstFrame, long maxFrames)
    : path_(shownAs),
      width_(width),
      height_(height),
      child_(readerArguments(path, info, width, height, firstFrame, maxFrames), ChildProcess::Stream::Null,
             ChildProcess::Stream::Pipe, ChildProcess::Stream::Inherit),
      rows_(static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {}

bool VideoReader::read(Frame& frame) {
    if (ended_) return false;
    const size_t got = child_.readOut(rows_.data(), rows_.size());
    if (got == rows_.size()) {
        frame = frameFromStraight(rows_.data(), width_, height_);
        return true;
    }
    // A short read means the stream is over. The flag is set before anything can throw, so a later
    // call returns false instead of using the finished child again.
    ended_ = true;
    child_.closeOut();
    const int status = child_.wait();
    // Leftover bytes are a frame cut short, an error even when ffmpeg exits with 0. At 1280x720 a
    // whole frame is 3686400 bytes.
    if (status != 0 || got != 0) {
        throw failure("ffmpeg could not decode " + path_ + " (exit status " + std::to_string(status) + ")");
    }
    return false;
}

// For standard output the child inherits this process's own stream, so the encoded bytes go
// straight there without passing through this class.
VideoWriter::VideoWriter(const std::string& path, const std::string& shownAs, const VideoFormat& format, int width,
                         int height, double fps, const AudioCut* audio)
    : shownAs_(shownAs),
      alpha_(format.alpha),
      child_(writerArguments(path, format, width, height, fps, audio), ChildProcess::Stream::Pipe,
             path == kStandardStream ? ChildProcess::Stream::Inherit : ChildProcess::Stream::Null,
             ChildProcess::Stream::Inherit) {}

void VideoWriter::write(const Frame& frame) {
    // The frame must have the size given to the constructor: nothing in the raw stream marks where
    // one ends. `rows_` is reused from frame to frame.
    straightFromFrame(frame, alpha_, rows_);
    // A failed write means ffmpeg no longer takes input, so the pipe is closed and its exit status
    // collected for the message.
    if (!child_.writeIn(rows_.data(), rows_.size())) {
        child_.closeIn();
        throw failure("ffmpeg stopped while writing " + shownAs_ + " (exit status " + std::to_string(child_.wait()) +
                      ")");
    }
}

void VideoWriter::finish() {
    // Closing the pipe tells ffmpeg there are no more frames. Waiting first would hang, with each
    // side waiting for the other.
    child_.closeIn();
    const int status = child_.wait();
    if (status != 0) {
        throw failure("ffmpeg could not write " + shownAs_ + " (exit status " + std::to_string(status) + ")");
    }
}

}  // namespace zt::cli
