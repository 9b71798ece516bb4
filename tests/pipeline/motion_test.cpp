// Motion through the whole frame: the reveal shows the effect only where the
// picture moves and fades its trail at a rate set in seconds; the motion
// field starts afresh whenever the analysis grid is rebuilt.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "host_fixture.h"

namespace zt::pipeline_test {
namespace {

constexpr zt::ffgl::ViewportRecord kStrip{0, 0, 480, 16};  // the smallest analysis grid

// The built-in footage frozen at one moment, opaque and textured, with a
// textured block (4-pixel checks) over it whose left edge is at `blockX`.
zt::media::Picture groundWithBlock(int width, int height, int blockX, int blockWidth) {
    zt::media::Picture p = zt::media::footageFrame(width, height, 1.0, zt::media::Background::Textured);
    for (int y = 0; y < height; ++y) {
        for (int x = std::max(blockX, 0); x < std::min(blockX + blockWidth, width); ++x) {
            const bool light = (((x - blockX) / 4) + (y / 4)) % 2 == 0;
            const float v = light ? 0.95f : 0.05f;
            p.set(x, y, {v, v, v, 1.0f});
        }
    }
    return p;
}

// Tintel with Motion_Mode on: what stands still is the untouched source, what
// moves carries the look. With the reveal off the look is everywhere, which
// shows the comparison can tell the two apart.
TEST_F(Tintel, RevealShowsTheLookOnlyWhereThePictureMoves) {
    void* instance = instantiate(kStrip);
    ASSERT_NE(instance, nullptr);
    set(instance, "Motion_Mode", 1.0f);
    zt::media::Picture input, output;
    for (int frame = 0; frame < 8; ++frame) {
        input = groundWithBlock(480, 16, 250 + 4 * frame, 40);
        output = drawFrameAt(instance, frame / 30.0, input, kStrip);
    }
    // Untouched ground: far left of where the block ever was.
    const zt::media::Picture still = output.crop(0, 0, 200, 16);
    EXPECT_LT(zt::media::maxDifference(still, asUploaded8(input).crop(0, 0, 200, 16)), 1e-5f);
    // The block's present place: the look shows.
    int changed = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 280; x < 318; ++x) {
            const zt::media::RGBA o = output.at(x, y), i = input.at(x, y);
            if (std::fabs(o.r - i.r) + std::fabs(o.g - i.g) + std::fabs(o.b - i.b) > 0.1f) ++changed;
        }
    }
    EXPECT_GT(changed, 38 * 16 * 3 / 4);

    set(instance, "Motion_Mode", 0.0f);
    output = drawFrameAt(instance, 8 / 30.0, input, kStrip);
    EXPECT_GT(zt::media::maxDifference(output.crop(0, 0, 200, 16), input.crop(0, 0, 200, 16)), 0.05f);
    EXPECT_TRUE(allFinite(output));
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test

namespace zt::pipeline_test {
namespace {

// A static ground whose middle (x from 140/480 to 340/480 of the width)
// is black on even frames and white on odd ones.
zt::media::Picture flicker(int width, int height, int frame) {
    zt::media::Picture p(width, height, {0.4f, 0.4f, 0.4f, 1.0f});
    const float v = frame % 2 == 0 ? 0.0f : 1.0f;
    for (int y = 0; y < height; ++y) {
        for (int x = width * 140 / 480; x < width * 340 / 480; ++x) p.set(x, y, {v, v, v, 1.0f});
    }
    return p;
}

// The reveal history in the middle of a large region that flickered and then
// held still, `seconds` after the last change, at the given frame rate.
std::vector<float> revealTrail(HostTest& test, double framesPerSecond, const std::vector<double>& seconds) {
    void* instance = test.session->instantiate(kStrip);
    EXPECT_NE(instance, nullptr);
    test.set(instance, "Show", kReveal);
    test.set(instance, "Motion_Mode", 1.0f);
    // The reveal runs, yet the wrapper mixes in only 0.2 % of the source, so
    // the probe's picture of the field reads through almost unchanged.
    test.set(instance, "Motion", 0.002f);
    const int flickering = 6;
    int frame = 0;
    for (; frame < flickering; ++frame) test.drawFrameAt(instance, frame / framesPerSecond, flicker(480, 16, frame), kStrip);
    const zt::media::Picture held = flicker(480, 16, flickering - 1);
    std::vector<float> trail;
    for (double s : seconds) {
        const int until = flickering - 1 + static_cast<int>(std::lround(s * framesPerSecond));
        zt::media::Picture out;
        for (; frame <= until; ++frame) out = test.drawFrameAt(instance, frame / framesPerSecond, held, kStrip);
        trail.push_back(out.at(240, 8).r);
    }
    EXPECT_EQ(test.session->deinstantiate(instance), zt::ffgl::kSuccess);
    return trail;
}

TEST_F(FieldProbe, RevealTrailFadesAtTheSameRateInSecondsAt30And60FramesPerSecond) {
    const std::vector<double> seconds{0.1, 0.2};
    const std::vector<float> at30 = revealTrail(*this, 30.0, seconds);
    const std::vector<float> at60 = revealTrail(*this, 60.0, seconds);
    ASSERT_EQ(at30.size(), seconds.size());
    ASSERT_EQ(at60.size(), seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i) {
        // Motion_Decay 0.92 is the share kept per 1/60 s.
        const float expected = static_cast<float>(std::pow(0.92, 60.0 * seconds[i]));
        EXPECT_NEAR(at30[i], at60[i], 0.03f) << seconds[i] << " s";
        EXPECT_NEAR(at30[i], expected, 0.04f) << seconds[i] << " s at 30 fps";
        EXPECT_NEAR(at60[i], expected, 0.04f) << seconds[i] << " s at 60 fps";
    }
    expectContractIntact();
}

// The motion field of the middle of the flickering region, and the largest
// value of either channel anywhere.
struct MotionReading {
    float history, raw, largest;
};

MotionReading readMotion(const zt::media::Picture& p) {
    MotionReading m{p.at(p.width / 2, p.height / 2).r, p.at(p.width / 2, p.height / 2).g, 0.0f};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) m.largest = std::max({m.largest, p.at(x, y).r, p.at(x, y).g});
    }
    return m;
}

TEST_F(FieldProbe, ResizeThatChangesTheGridRestartsTheMotionField) {
    struct Case {
        zt::ffgl::ViewportRecord after;
        bool rebuilt;
    };
    // 480x24 has 24 grid rows instead of 16; 960x32 keeps 16.
    for (const Case& c : {Case{{0, 0, 480, 24}, true}, Case{{0, 0, 960, 32}, false}}) {
        SCOPED_TRACE(::testing::Message() << "to " << c.after.width << "x" << c.after.height);
        void* instance = instantiate(kStrip);
        ASSERT_NE(instance, nullptr);
        set(instance, "Show", kMotion);
        int frame = 0;
        MotionReading m{};
        for (; frame < 4; ++frame) m = readMotion(drawFrameAt(instance, frame / 30.0, flicker(480, 16, frame), kStrip));
        ASSERT_GT(m.raw, 0.9f);
        ASSERT_GT(m.history, 0.9f);

        ASSERT_EQ(session->resize(instance, c.after), zt::ffgl::kSuccess);
        const int w = static_cast<int>(c.after.width), h = static_cast<int>(c.after.height);
        for (int after = 0; after < 3; ++after, ++frame) {
            m = readMotion(drawFrameAt(instance, frame / 30.0, flicker(w, h, frame), c.after));
            if (c.rebuilt && after < 2) {
                EXPECT_EQ(m.largest, 0.0f) << "frame " << after << " after the resize";
            } else {
                EXPECT_GT(m.raw, 0.9f) << "frame " << after << " after the resize";
            }
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
    }
}

}  // namespace
}  // namespace zt::pipeline_test

namespace zt::pipeline_test {
namespace {

// What decays frame by frame must reach its end, not stall where one more
// step rounds back to the stored value: a figure that walked and then stands
// is, 10 s later, the exact source again, at the slowest decay there is.
struct FadeCase {
    float decay;
    double framesPerSecond;
};

// The largest difference between the output and the 8-bit source after a
// soft figure walked for half a second and then stood for 10 s; `edgeSmooth`
// 1 makes the stabiliser's alpha smoothing as slow as it gets.
float residueAfterStanding(HostTest& test, const FadeCase& c) {
    const zt::ffgl::ViewportRecord viewport{0, 0, 480, 16};
    void* instance = test.instantiate(viewport);
    EXPECT_NE(instance, nullptr);
    test.set(instance, "Motion_Mode", 1.0f);
    test.set(instance, "Motion_Decay", c.decay);
    test.set(instance, "Scope", 1.0f);
    test.set(instance, "Edge_Smooth", 1.0f);
    const int walking = static_cast<int>(std::lround(0.5 * c.framesPerSecond));
    const int standing = static_cast<int>(std::lround(10.0 * c.framesPerSecond));
    zt::media::Picture input, output;
    for (int frame = 0; frame <= walking + standing; ++frame) {
        const int step = std::min(frame, walking);
        input = softBox(480, 16, 160.0 + 240.0 * step / c.framesPerSecond, 8, 60, 5, 6.0);
        output = test.drawFrameAt(instance, frame / c.framesPerSecond, input, viewport);
    }
    EXPECT_EQ(test.session->deinstantiate(instance), zt::ffgl::kSuccess);
    return zt::media::maxDifference(output, asUploaded8(input));
}

TEST_F(Tintel, LookFadesToTheExactSourceOnceTheFigureStops) {
    // Lower decays fade sooner: the top of the range is the case to hold.
    for (const FadeCase& c : {FadeCase{0.99f, 30.0}, FadeCase{0.99f, 60.0}}) {
        const float residue = residueAfterStanding(*this, c);
        EXPECT_LE(residue, 1.0f / 255.0f) << "Motion_Decay " << c.decay << " at " << c.framesPerSecond
                                          << " fps: " << residue * 255.0f << "/255 left";
    }
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test

namespace zt::pipeline_test {
namespace {

constexpr zt::host::TextureFormat kFloat = zt::host::TextureFormat::RGBA32F;

// An instance that shows its reveal field: the reveal runs, yet the wrapper
// mixes in only 0.2 % of the source, so the field reads through within
// 0.002 of itself.
void* revealView(HostTest& test, float sensitivity, float edgeSmooth) {
    void* instance = test.instantiate(kStrip);
    if (instance == nullptr) return nullptr;
    test.set(instance, "Show", kReveal);
    test.set(instance, "Motion_Mode", 1.0f);
    test.set(instance, "Motion", 0.002f);
    test.set(instance, "Motion_Sens", sensitivity);
    test.set(instance, "Edge_Smooth", edgeSmooth);
    return instance;
}

// The largest response of the reveal field anywhere: its history (red),
// which at the first changed frame after still ones is the raw change itself.
float largestRaw(const zt::media::Picture& p) {
    float m = 0.0f;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) m = std::max(m, p.at(x, y).r);
    }
    return m;
}

struct Speckle {
    const char* what;
    std::vector<std::pair<int, int>> pixels;  // offsets from (240, 8) that turn white
    float response;                           // the largest raw response
};

// A changed pixel counts for each of the nine positions of a 3 x 3 window
// it falls in; the window responds with smoothstep(2.5, 5, count): nothing
// to fewer than three changed pixels, 0.104 to three, 0.648 to four, fully
// to five. Single pixels of sensor noise, however many, never add up.
TEST_F(FieldProbe, RevealIgnoresChangesOfFewerThanThreeNeighbouringPixels) {
    std::vector<std::pair<int, int>> scattered;
    for (int y = -6; y <= 6; y += 3) {
        for (int x = -90; x <= 90; x += 3) scattered.emplace_back(x, y);
    }
    const Speckle cases[] = {
        {"one pixel", {{0, 0}}, 0.0f},
        {"two side by side", {{0, 0}, {1, 0}}, 0.0f},
        {"two on a diagonal", {{0, 0}, {1, 1}}, 0.0f},
        {"a pixel on every third one", scattered, 0.0f},
        {"three in a row", {{-1, 0}, {0, 0}, {1, 0}}, 0.104f},
        {"three in an L", {{0, 0}, {1, 0}, {0, 1}}, 0.104f},
        {"four in a square", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 0.648f},
        {"five in a cross", {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}, 1.0f},
    };
    const zt::media::Picture black(480, 16, {0.0f, 0.0f, 0.0f, 1.0f});
    for (const Speckle& c : cases) {
        SCOPED_TRACE(c.what);
        void* instance = revealView(*this, 0.6f, 0.8f);
        ASSERT_NE(instance, nullptr);
        // The reveal compares from the third frame on.
        for (int frame = 0; frame < 3; ++frame) drawFrameAt(instance, frame / 30.0, black, kStrip, kFloat);
        zt::media::Picture changed = black;
        for (const auto& [dx, dy] : c.pixels) changed.set(240 + dx, 8 + dy, {1.0f, 1.0f, 1.0f, 1.0f});
        const zt::media::Picture out = drawFrameAt(instance, 3 / 30.0, changed, kStrip, kFloat);
        EXPECT_NEAR(largestRaw(out), c.response, 0.003f);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
    expectContractIntact();
}

struct ThresholdCase {
    float sensitivity;
    float luma;   // the change of a 5 x 5 patch's luma
    float alpha;  // the change of its alpha
    bool moves;
};

// A patch whose luma changes by at least 0.14 - 0.11 x Motion_Sens, or
// whose alpha changes by that over 0.8, moves fully; a smaller change does
// not count at all.
TEST_F(FieldProbe, RevealCountsChangesFromTheSensitivitysThresholdOn) {
    const ThresholdCase cases[] = {
        {0.0f, 0.12f, 0.0f, false}, {0.0f, 0.16f, 0.0f, true},   // threshold 0.14
        {0.6f, 0.06f, 0.0f, false}, {0.6f, 0.09f, 0.0f, true},   // 0.074
        {1.0f, 0.02f, 0.0f, false}, {1.0f, 0.04f, 0.0f, true},   // 0.03
        {0.6f, 0.0f, 0.08f, false}, {0.6f, 0.0f, 0.1f, true},    // 0.8 x alpha against 0.074
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Motion_Sens " << c.sensitivity << ", luma change " << c.luma
                                          << ", alpha change " << c.alpha);
        // Edge_Smooth 0: the stabiliser in front passes the alpha through.
        void* instance = revealView(*this, c.sensitivity, 0.0f);
        ASSERT_NE(instance, nullptr);
        const zt::media::Picture ground(480, 16, {0.0f, 0.0f, 0.0f, 1.0f});
        for (int frame = 0; frame < 3; ++frame) drawFrameAt(instance, frame / 30.0, ground, kStrip, kFloat);
        zt::media::Picture changed = ground;
        const float a = 1.0f - c.alpha;
        for (int y = 6; y < 11; ++y) {
            for (int x = 238; x < 243; ++x) changed.set(x, y, {c.luma, c.luma, c.luma, a});
        }
        const zt::media::Picture out = drawFrameAt(instance, 3 / 30.0, changed, kStrip, kFloat);
        EXPECT_NEAR(largestRaw(out), c.moves ? 1.0f : 0.0f, 0.003f);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
