// What a run leaves in the output folder: nothing when it is interrupted,
// nothing replaced with -n, a word about numbered frames of an earlier run,
// JPEG pictures laid over black.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "cli_support.h"
#include "media/png_io.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/frame.h"
#include "tools/zt/inputs.h"

namespace {

namespace fs = std::filesystem;
using zt::clitest::ScratchFolder;

// Whether any file below `folder` has bytes in it.
bool somethingWritten(const ScratchFolder& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        std::error_code ec;
        if (entry.is_regular_file(ec) && entry.file_size(ec) > 0) return true;
    }
    return false;
}

// Ctrl-C while frames are being written: the status a shell gives a program
// that SIGINT ended, and no file, whole or partial, nor the folder made.
TEST(Outputs, InterruptedRunExits130AndLeavesNothing) {
    for (const char* output : {"out/%04d.png", "out/clip.mkv"}) {
        SCOPED_TRACE(output);
        ScratchFolder folder;
        zt::clitest::RunningTool zt({"render", "--plugin", ZT_PASSTHROUGH_PATH, "--size", "16x16", "--frames",
                                     "100000000", "-o", folder / output});
        // Only a guard against a run that never starts writing.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!somethingWritten(folder) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(somethingWritten(folder));
        zt.signal(SIGINT);
        const zt::cli::RunResult r = zt.wait();
        EXPECT_EQ(r.status, 130) << r.err;
        EXPECT_NE(r.err.find("zt: interrupted; nothing was written"), std::string::npos) << r.err;
        EXPECT_TRUE(folder.contents().empty());
    }
}

std::string bytesOf(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct KeepCase {
    const char* what;
    std::vector<std::string> present;  // files there before, holding their own name
    std::vector<std::string> args;     // the output last
    const char* said;
};

// -n refuses, before anything is rendered, a run that would replace a file;
// every file stays as it was and nothing is added.
TEST(Outputs, NoOverwriteRefusesAndLeavesEveryFileAsItWas) {
    const KeepCase cases[] = {
        {"a picture", {"a.png"}, {"-o", "a.png"}, "a.png exists; -n keeps what is there"},
        {"a JPEG", {"a.jpg"}, {"-o", "a.jpg"}, "a.jpg exists"},
        {"a video", {"clip.mkv"}, {"-o", "clip.mkv"}, "clip.mkv exists"},
        {"numbered pictures the run writes", {"out/01.png", "out/02.png"}, {"--frames", "3", "-o", "out/%02d.png"},
         "2 of the files this run writes exist ("},
    };
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        for (const std::string& name : c.present) {
            fs::create_directories(fs::path(folder / name).parent_path());
            std::ofstream(folder / name) << name;
        }
        const std::set<std::string> before = folder.contents();
        std::vector<std::string> args = {"render", "--plugin", ZT_PASSTHROUGH_PATH, "--size", "16x16", "-n"};
        for (size_t i = 0; i < c.args.size(); ++i) args.push_back(i + 1 == c.args.size() ? folder / c.args[i] : c.args[i]);
        const zt::cli::RunResult r = zt::clitest::runTool(args);
        EXPECT_EQ(r.status, zt::cli::kExitUsage) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(folder.contents(), before);
        for (const std::string& name : c.present) EXPECT_EQ(bytesOf(folder / name), name);
    }
}

// Numbered files the run does not write may be there: -n goes on, and the
// ones after the new last frame are named, as they would play on after it.
TEST(Outputs, NumberedFramesOfAnEarlierRunAfterTheLastAreReported) {
    ScratchFolder folder;
    const std::string pattern = folder / "out/%02d.png";
    const auto render = [&](const char* frames, bool keep) {
        std::vector<std::string> args = {"render", "--plugin", ZT_PASSTHROUGH_PATH, "--size", "16x16", "-q",
                                         "--frames", frames, "-o", pattern};
        if (keep) args.push_back("-n");
        return zt::clitest::runTool(args);
    };
    zt::cli::RunResult r = render("5", false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = render("2", false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("zt: note: " + folder / "out/02.png" + " to " + folder / "out/04.png" +
                         " (3 files) of an earlier run are still there after the new last frame " +
                         folder / "out/01.png"),
              std::string::npos)
        << r.err;
    fs::remove(folder / "out/00.png");
    fs::remove(folder / "out/01.png");
    fs::remove(folder / "out/03.png");
    r = render("1", true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(folder / "out/02.png to " + folder / "out/04.png (2 files)"), std::string::npos) << r.err;
}

// JPEG has no alpha: what is transparent comes out black, the rest as the
// PNG of the same frame laid over black, within JPEG's loss.
TEST(Outputs, JpegPicturesAreLaidOverBlack) {
    ScratchFolder folder;
    for (const char* output : {"a.png", "a.jpg", "seq/%d.jpeg"}) {
        const zt::cli::RunResult r = zt::clitest::runTool({"render", "--plugin", ZT_PASSTHROUGH_PATH, "--transparent",
                                                           "--size", "64x36", "-o", folder / output});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const zt::cli::Frame png = zt::cli::readImage(folder / "a.png");
    for (const char* jpeg : {"a.jpg", "seq/0.jpeg"}) {
        SCOPED_TRACE(jpeg);
        EXPECT_EQ(bytesOf(folder / jpeg).substr(0, 3), "\xff\xd8\xff");
        const zt::cli::Frame got = zt::cli::readImage(folder / jpeg);
        ASSERT_EQ(got.byteCount(), png.byteCount());
        // Means in 8-bit levels: JPEG moves single pixels at edges, not these.
        double difference = 0.0;
        double transparent = 0.0;
        size_t transparentCount = 0;
        for (size_t i = 0; i < got.rgba.size(); i += 4) {
            EXPECT_EQ(got.rgba[i + 3], 255);
            // The frames are premultiplied: their colour is already over black.
            for (size_t k = 0; k < 3; ++k) difference += static_cast<double>(got.rgba[i + k]) - png.rgba[i + k];
            if (png.rgba[i + 3] == 0) {
                transparent += (got.rgba[i] + got.rgba[i + 1] + got.rgba[i + 2]) / 3.0;
                ++transparentCount;
            }
        }
        const double pixels = static_cast<double>(got.rgba.size() / 4);
        EXPECT_LE(std::abs(difference / (3.0 * pixels)), 1.5);
        ASSERT_GT(transparentCount, 0u);
        EXPECT_LE(transparent / static_cast<double>(transparentCount), 2.0);
    }
}

}  // namespace
