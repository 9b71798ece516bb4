// Video through ffmpeg and back, and what render writes frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cli_support.h"
#include "media/footage.h"
#include "media/png_io.h"

namespace {

using zt::clitest::ScratchFolder;

constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr int kFrames = 5;
constexpr double kFps = 25.0;

zt::media::Picture readBack(const std::string& path) {
    zt::media::Picture image;
    std::string error;
    EXPECT_TRUE(zt::media::readPng(path, &image, &error)) << error;
    return image;
}

struct Container {
    const char* extension;
    bool alpha;
    float alphaTolerance;  // VP9 codes its alpha plane lossily
};

// The footage with its transparent surround goes through the pass-through
// plugin into a video, and back out of that video into numbered PNGs.
TEST(Video, RoundTripKeepsSizeFrameCountAndAlpha) {
    const Container containers[] = {{".mov", true, 1.0f / 255.0f},
                                    {".mkv", true, 1.0f / 255.0f},
                                    {".webm", true, 0.2f},
                                    {".mp4", false, 0.0f}};
    for (const Container& c : containers) {
        SCOPED_TRACE(c.extension);
        ScratchFolder folder;
        const std::string clip = folder / (std::string("clip") + c.extension);
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        zt::cli::RunResult r = zt::clitest::runTool({"render", "--plugin", ZT_PASSTHROUGH_PATH, "--transparent", "--size",
                                                 size, "--frames", std::to_string(kFrames), "-o", clip});
        ASSERT_EQ(r.status, 0) << r.err;
        // A longer request than the clip holds ends with the clip.
        r = zt::clitest::runTool({"render", "--plugin", ZT_PASSTHROUGH_PATH, "-i", clip, "--frames", "50", "-o",
                              folder / "back/%02d.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(folder.contents().count("back/04.png"), 1u);
        EXPECT_EQ(folder.contents().count("back/05.png"), 0u);

        for (int i = 0; i < kFrames; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "back/%02d.png", i);
            const zt::media::Picture got = readBack(folder / name);
            ASSERT_EQ(got.width, kWidth);
            ASSERT_EQ(got.height, kHeight);
            const zt::media::Picture source =
                zt::media::footageFrame(kWidth, kHeight, i / kFps, zt::media::Background::Transparent);
            float worst = 0.0f;
            for (size_t p = 3; p < got.rgba.size(); p += 4) {
                const float expected = c.alpha ? source.rgba[p] : 1.0f;
                worst = std::max(worst, std::fabs(got.rgba[p] - expected));
            }
            EXPECT_LE(worst, c.alphaTolerance + 0.5f / 255.0f) << "frame " << i;
        }
    }
}

// With Mix ramping from 0 the first frame is the source itself, and the
// last is the full effect: the comparison shows both halves.
TEST(Video, CompareShowsSourceBesideResultAndRampSpansTheClip) {
    ScratchFolder folder;
    const zt::cli::RunResult r = zt::clitest::runTool(
        {"render", "--size", "96x8", "--frames", "3", "--ramp", "Mix=0:1", "--compare", "-o", folder / "cmp/%d.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto halvesDiffer = [](const zt::media::Picture& both) {
        float worst = 0.0f;
        const int half = both.width / 2;
        for (int y = 0; y < both.height; ++y) {
            for (int x = 0; x < half; ++x) {
                for (int k = 0; k < 4; ++k) {
                    worst = std::max(worst, std::fabs(both.texel(x, y)[k] - both.texel(x + half, y)[k]));
                }
            }
        }
        return worst;
    };
    const zt::media::Picture first = readBack(folder / "cmp/0.png");
    ASSERT_EQ(first.width, 2 * 96);
    ASSERT_EQ(first.height, 8);
    EXPECT_LE(halvesDiffer(first), 1.0f / 255.0f);
    EXPECT_GT(halvesDiffer(readBack(folder / "cmp/2.png")), 0.1f);
}

}  // namespace
