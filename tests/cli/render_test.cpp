// zt render partway into a clip (--start, its lead-in), through standard
// input and output, with the input's sound, and its word on settings that
// cannot show anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_support.h"
#include "media/footage.h"
#include "media/png_io.h"
#include "tools/zt/frame.h"
#include "tools/zt/inputs.h"

namespace {

using zt::clitest::ScratchFolder;

const std::string kPass = ZT_PASSTHROUGH_PATH;

std::string bytesOf(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string numbered(const ScratchFolder& folder, const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return folder / name;
}

// Largest difference of a channel, in 8-bit levels; 256 for other sizes.
int largestDifference(const std::string& a, const std::string& b) {
    const zt::cli::Frame x = zt::cli::readImage(a);
    const zt::cli::Frame y = zt::cli::readImage(b);
    if (x.byteCount() != y.byteCount()) return 256;
    int largest = 0;
    for (size_t i = 0; i < x.rgba.size(); ++i) largest = std::max(largest, std::abs(x.rgba[i] - y.rgba[i]));
    return largest;
}

// Twelve frames that all differ: the figure walks.
void writeSequence(const ScratchFolder& folder) {
    std::filesystem::create_directories(folder / "in");
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(zt::media::writePng(numbered(folder, "in/%02d.png", i),
                                        zt::media::footageFrame(32, 18, i / 25.0, zt::media::Background::Transparent)));
    }
}

// The frames written begin at --start, in numbered pictures and in a video,
// into numbered pictures or one picture.
TEST(Render, StartBeginsAtTheFrameOnScreenThen) {
    ScratchFolder folder;
    writeSequence(folder);
    zt::cli::RunResult r = zt::clitest::runTool(
        {"render", "--plugin", kPass, "-i", folder / "in/%02d.png", "-q", "-o", folder / "in.mkv"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* input : {"in/%02d.png", "in.mkv"}) {
        SCOPED_TRACE(input);
        // 0.2 s at 25 fps is frame 5; 0.219 s too, frame 6 shows from 0.24 s.
        r = zt::clitest::runTool({"render", "--plugin", kPass, "-i", folder / input, "--start", "0.219", "--frames",
                                  "3", "-o", folder / "out/%d.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("3 frames from 0.2 s after 0.2 s of lead-in"), std::string::npos) << r.out;
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(largestDifference(numbered(folder, "out/%d.png", i), numbered(folder, "in/%02d.png", 5 + i)), 1)
                << i;
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "out/3.png"));
        r = zt::clitest::runTool({"render", "--plugin", kPass, "-i", folder / input, "--start", "0.4", "-o",
                                  folder / "one.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("the frame at 0.4 s after 0.4 s of lead-in"), std::string::npos) << r.out;
        EXPECT_LE(largestDifference(folder / "one.png", folder / "in/10.png"), 1);
        std::filesystem::remove_all(folder / "out");
    }
    r = zt::clitest::runTool({"render", "--plugin", kPass, "-i", folder / "in.mkv", "--start", "0.48", "-o",
                              folder / "late.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--start 0.48 is past the end of " + folder / "in.mkv" + " (12 frames, 0.48 s)"),
              std::string::npos)
        << r.err;
}

// The frames before --start that the effect's memory holds are rendered:
// the frame at --start is the one a run from the beginning draws there,
// and not what the same input draws without them.
TEST(Render, LeadInGivesTheEffectItsMemoryAtStart) {
    ScratchFolder folder;
    const std::vector<std::string> look = {"--size", "64x36", "--transparent", "--set", "Material=Sparks", "--set",
                                           "Debris=1", "--set", "Scope=Person", "--set", "Motion Mode=Motion", "-q"};
    const auto render = [&](std::vector<std::string> args) {
        args.insert(args.begin(), look.begin(), look.end());
        args.insert(args.begin(), "render");
        const zt::cli::RunResult r = zt::clitest::runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    render({"--frames", "11", "-o", folder / "full/%02d.png"});
    render({"--start", "0.4", "-o", folder / "start.png"});
    render({"--time", "0.4", "-o", folder / "alone.png"});
    EXPECT_EQ(bytesOf(folder / "start.png"), bytesOf(folder / "full/10.png"));
    EXPECT_NE(bytesOf(folder / "alone.png"), bytesOf(folder / "full/10.png"));
}

// A picture or a video on standard input, a video or pictures on standard
// output: the same as through files, and nothing else on standard output.
TEST(Render, StandardInputAndOutputCarryWhatFilesCarry) {
    ScratchFolder folder;
    writeSequence(folder);
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"render", "--plugin", kPass});
        const zt::cli::RunResult r = zt::clitest::runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    const auto piped = [&](std::vector<std::string> args, const std::string& in, const std::string& out) {
        args.insert(args.begin(), {"render", "--plugin", kPass});
        const zt::cli::RunResult r = zt::clitest::runToolPiped(args, in, out);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };
    run({"-i", folder / "in/%02d.png", "-o", folder / "clip.mkv"});

    // A PNG in, a PNG out: the file's bytes.
    run({"-i", folder / "in/03.png", "-o", folder / "file.png"});
    zt::cli::RunResult r = piped({"-i", "-", "-o", "-", "--format", "png", "--frames", "1"}, folder / "in/03.png",
                                 folder / "stream.png");
    EXPECT_EQ(bytesOf(folder / "stream.png"), bytesOf(folder / "file.png"));
    EXPECT_NE(r.err.find("wrote standard output: 1 frame"), std::string::npos) << r.err;

    // A video in, a video out, through ffmpeg both ways.
    for (const char* format : {"mkv", "mov", "webm", "mp4"}) {
        SCOPED_TRACE(format);
        const std::string out = folder / (std::string("stream.") + format);
        r = piped({"-i", "-", "-o", "-", "--format", format, "--frames", "4"}, folder / "clip.mkv", out);
        EXPECT_NE(r.err.find("wrote standard output: 4 frames"), std::string::npos) << r.err;
        run({"-i", out, "-o", folder / "back/%d.png"});
        EXPECT_TRUE(std::filesystem::exists(folder / "back/3.png"));
        EXPECT_FALSE(std::filesystem::exists(folder / "back/4.png"));
        if (std::string(format) == "mkv") {
            for (int i = 0; i < 4; ++i) {
                EXPECT_LE(largestDifference(numbered(folder, "back/%d.png", i), numbered(folder, "in/%02d.png", i)),
                          1);
            }
        }
        std::filesystem::remove_all(folder / "back");
    }
    // EBML's magic first: the stream alone.
    EXPECT_EQ(bytesOf(folder / "stream.mkv").substr(0, 4), "\x1a\x45\xdf\xa3");

    // PNGs one after another go in as a video.
    piped({"-i", folder / "clip.mkv", "-o", "-", "--format", "png"}, "/dev/null", folder / "frames.pngs");
    EXPECT_EQ(zt::cli::contentOf(folder / "frames.pngs"), zt::cli::StreamContent::Video);
    r = piped({"-i", "-", "-o", folder / "again/%02d.png"}, folder / "frames.pngs", "/dev/null");
    for (int i = 0; i < 12; ++i) {
        EXPECT_LE(largestDifference(numbered(folder, "again/%02d.png", i), numbered(folder, "in/%02d.png", i)), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "again/12.png"));
}

// The loudest sample of a file's sound in dB (-91 for silence), as ffmpeg's
// volumedetect measures it, and how long it lasts.
struct Sound {
    double loudest = 0.0;
    double seconds = 0.0;
};

Sound soundOf(const std::string& path) {
    const zt::cli::RunResult probe = zt::cli::runCapture(
        {"/usr/bin/ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_type:format=",
         "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", "file:" + path});
    Sound s;
    s.loudest = -200.0;
    double end = 0.0;
    double begin = 1e9;
    for (size_t at = 0; at < probe.out.size();) {
        const size_t nl = std::min(probe.out.find('\n', at), probe.out.size());
        const std::string line = probe.out.substr(at, nl - at);
        const auto comma = line.find(',');
        if (comma != std::string::npos) {
            const double pts = std::atof(line.c_str());
            begin = std::min(begin, pts);
            end = std::max(end, pts + std::atof(line.c_str() + comma + 1));
        }
        at = nl + 1;
    }
    s.seconds = end > begin ? end - begin : 0.0;
    const zt::cli::RunResult volume = zt::cli::runCapture({"/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-i",
                                                            "file:" + path, "-map", "0:a:0", "-af", "volumedetect",
                                                            "-f", "null", "-"});
    const auto at = volume.err.find("max_volume: ");
    if (at != std::string::npos) s.loudest = std::atof(volume.err.c_str() + at + 12);
    return s;
}

// A clip whose tone sounds for its first second and then falls silent: the
// sound of the frames written from 1.2 s on is silence, from 0.6 s the tone.
TEST(Render, VideoKeepsTheSoundOfTheFramesWritten) {
    ScratchFolder folder;
    const std::string clip = folder / "tone.mkv";
    const zt::cli::RunResult made = zt::cli::runCapture(
        {"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", "testsrc=size=32x18:rate=25:duration=2",
         "-f", "lavfi", "-i", "aevalsrc=if(lt(t\\,1)\\,0.5*sin(2*PI*440*t)\\,0):s=48000:d=2", "-c:v", "ffv1",
         "-c:a", "pcm_s16le", "file:" + clip});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* extension : {".mov", ".mkv", ".webm", ".mp4"}) {
        SCOPED_TRACE(extension);
        for (const char* start : {"0.6", "1.2"}) {
            SCOPED_TRACE(start);
            const std::string out = folder / (std::string("out") + extension);
            const zt::cli::RunResult r = zt::clitest::runTool(
                {"render", "--plugin", kPass, "-i", clip, "--start", start, "--frames", "10", "-o", out});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("with the input's sound"), std::string::npos) << r.out;
            const Sound sound = soundOf(out);
            // 10 frames at 25 fps, within a packet of the codec.
            EXPECT_NEAR(sound.seconds, 0.4, 0.03);
            if (std::string(start) == "0.6") {
                EXPECT_GT(sound.loudest, -12.0);
            } else {
                EXPECT_LT(sound.loudest, -60.0);
            }
        }
    }
    // Frames at another pace than the clip's cannot keep its sound.
    const zt::cli::RunResult r = zt::clitest::runTool(
        {"render", "--plugin", kPass, "-i", clip, "--fps", "50", "--frames", "4", "-o", folder / "fast.mkv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("zt: note: the sound is left out: at --fps 50 the 25 fps input plays at another speed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(soundOf(folder / "fast.mkv").seconds, 0.0);
}

// One line for each setting that cannot show anything as the others are,
// only where the plugin has the parameters; the run goes on.
TEST(Render, SettingsThatShowNothingAreSaidOnceEach) {
    const char* const kScope = "shows nothing with Scope \"Full Frame\"";
    const char* const kAlpha = "the input has no transparency";
    const struct {
        std::vector<std::string> args;
        std::vector<const char*> said;
    } cases[] = {
        {{"--set", "Material=Sparks"}, {kScope, kAlpha}},
        {{"--set", "Material=Sparks", "--set", "Scope=Person"}, {kAlpha}},
        {{"--set", "Material=Sparks", "--set", "Scope=Person", "--transparent"}, {}},
        {{"--ramp", "Material=None:Water", "--set", "Scope=Person", "--set", "Mask Source=Luma Key"}, {}},
        {{"--set", "Studio 3D=0.5"}, {"Studio 3D needs a subject"}},
        {{"--set", "Studio 3D=0.5", "--transparent"}, {}},
        {{}, {}},
        {{"--plugin", kPass}, {}},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        std::vector<std::string> args = {"render", "--size", "32x18", "-q", "-o", folder / "a.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const zt::cli::RunResult r = zt::clitest::runTool(args);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(std::filesystem::exists(folder / "a.png"));
        size_t lines = 0;
        for (char ch : r.err) lines += ch == '\n' ? 1 : 0;
        EXPECT_EQ(lines, c.said.size());
        for (const char* text : c.said) EXPECT_NE(r.err.find(text), std::string::npos) << text;
    }
}

TEST(Render, StandardInputIsKnownByItsBytes) {
    ScratchFolder folder;
    const struct {
        const char* name;
        std::string bytes;
        zt::cli::StreamContent content;
    } cases[] = {
        {"jpeg", "\xff\xd8\xff\xe0rest", zt::cli::StreamContent::OtherPicture},
        {"bmp", "BM rest", zt::cli::StreamContent::OtherPicture},
        {"ppm", "P6\n4 4\n255\n", zt::cli::StreamContent::OtherPicture},
        {"matroska", "\x1a\x45\xdf\xa3rest", zt::cli::StreamContent::Video},
        {"text", "not a picture", zt::cli::StreamContent::Video},
    };
    for (const auto& c : cases) {
        std::ofstream(folder / c.name, std::ios::binary) << c.bytes;
        EXPECT_EQ(zt::cli::contentOf(folder / c.name), c.content) << c.name;
    }
    ASSERT_TRUE(zt::media::writePng(folder / "one.png", zt::media::footageFrame(8, 8, 0.0)));
    EXPECT_EQ(zt::cli::contentOf(folder / "one.png"), zt::cli::StreamContent::Png);
}

}  // namespace
