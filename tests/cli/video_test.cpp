// Video through ffmpeg and back, and what render writes frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// How far a decoded frame lies from the source in colour, premultiplied as
// the pictures hold it, and in alpha. A lossy codec moves single pixels a
// long way at edges and in texture, but keeps the colour of a 4 x 4 block and
// of the whole frame: a channel swap moves the blocks on the figure, a slip
// in premultiplying darkens or brightens its whole soft edge, which moves the
// frame's mean.
struct Error {
    float pixel = 0.0f;    // worst colour channel of any pixel
    float block = 0.0f;    // worst colour channel of any 4 x 4 block's mean
    float mean = 0.0f;     // worst colour channel of the frame's mean
    float alpha = 0.0f;    // worst alpha of any pixel
};

float worstColourDifference(const zt::media::Picture& a, const zt::media::Picture& b) {
    float worst = 0.0f;
    for (size_t p = 0; p < a.rgba.size(); p += 4) {
        for (size_t k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(a.rgba[p + k] - b.rgba[p + k]));
    }
    return worst;
}

Error errorOf(const zt::media::Picture& got, const zt::media::Picture& expected) {
    Error e;
    e.pixel = worstColourDifference(got, expected);
    e.block = worstColourDifference(zt::media::resizeBox(got, kWidth / 4, kHeight / 4),
                                    zt::media::resizeBox(expected, kWidth / 4, kHeight / 4));
    e.mean = worstColourDifference(zt::media::resizeBox(got, 1, 1), zt::media::resizeBox(expected, 1, 1));
    for (size_t p = 3; p < got.rgba.size(); p += 4) e.alpha = std::max(e.alpha, std::fabs(got.rgba[p] - expected.rgba[p]));
    return e;
}

// What a frame of the clip should hold: the source, over black where the
// container has no alpha (the writer keeps premultiplied colour, drops alpha).
zt::media::Picture expectedFrame(int index, bool alpha) {
    zt::media::Picture p = zt::media::footageFrame(kWidth, kHeight, index / kFps, zt::media::Background::Transparent);
    if (!alpha) {
        for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 1.0f;
    }
    return p;
}

struct Container {
    const char* extension;
    bool alpha;
    Error tolerance;
};

// The footage with its transparent surround goes through the pass-through
// plugin into a video, and back out of that video into numbered PNGs.
TEST(Video, RoundTripKeepsSizeFrameCountColourAndAlpha) {
    // The lossless containers are exact but for 8-bit rounding: colour is
    // rounded premultiplied, then again after the way through straight
    // colour, half a level each time; alpha a level and a half, as before.
    constexpr float kLevel = 1.0f / 255.0f;
    constexpr Error kLossless{kLevel, kLevel, kLevel, 1.5f * kLevel};
    // The lossy codecs at their settings on this footage: blocks within 0.06
    // and the mean within 0.0011 of the source, so these bounds leave room
    // while a swap (blocks off by 0.3) and a premultiplication slip (mean off
    // by 0.005) stay outside. VP9 codes its alpha plane lossily too.
    const Container containers[] = {{".mov", true, kLossless},
                                    {".mkv", true, kLossless},
                                    {".webm", true, {1.0f, 0.1f, 0.0025f, 0.2f + 0.5f * kLevel}},
                                    {".mp4", false, {1.0f, 0.1f, 0.0025f, 0.5f * kLevel}}};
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
            SCOPED_TRACE(::testing::Message() << "frame " << i);
            char name[32];
            std::snprintf(name, sizeof name, "back/%02d.png", i);
            const zt::media::Picture got = readBack(folder / name);
            ASSERT_EQ(got.width, kWidth);
            ASSERT_EQ(got.height, kHeight);
            const zt::media::Picture expected = expectedFrame(i, c.alpha);
            const Error e = errorOf(got, expected);
            // A little over the rounding bound for float error in the sums.
            constexpr float kFloat = 1e-5f;
            EXPECT_LE(e.pixel, c.tolerance.pixel + kFloat) << zt::media::firstDifference(got, expected, c.tolerance.pixel);
            EXPECT_LE(e.block, c.tolerance.block + kFloat);
            EXPECT_LE(e.mean, c.tolerance.mean + kFloat);
            EXPECT_LE(e.alpha, c.tolerance.alpha + kFloat);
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
