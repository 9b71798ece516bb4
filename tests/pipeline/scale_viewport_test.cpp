// Render scale and the host viewport, seen from the host: the effect draws
// through a canvas of the render size that is stretched over the viewport,
// and every offscreen stage hands the viewport back, origin included.
#include <algorithm>
#include <vector>

#include "host_fixture.h"

namespace zt::pipeline_test {
namespace {

constexpr zt::media::RGBA kSentinel{0.3f, 0.3f, 0.3f, 0.3f};

// Linear filtering with clamped edges along one axis, as GL samples a texel
// row at texel coordinate `at` (texel i has its centre at i).
float sampleLinear(const std::vector<float>& texels, float at) {
    const int last = static_cast<int>(texels.size()) - 1;
    at = std::clamp(at, 0.0f, static_cast<float>(last));
    const int i = std::min(static_cast<int>(at), last);
    const int j = std::min(i + 1, last);
    const float t = at - static_cast<float>(i);
    return texels[i] + (texels[j] - texels[i]) * t;
}

// What a profile of `from` texels looks like drawn over `to` pixels.
std::vector<float> resample(const std::vector<float>& texels, int to) {
    std::vector<float> out(to);
    const float ratio = static_cast<float>(texels.size()) / static_cast<float>(to);
    for (int x = 0; x < to; ++x) out[x] = sampleLinear(texels, (static_cast<float>(x) + 0.5f) * ratio - 0.5f);
    return out;
}

// The probe's alpha across its four columns is 0 (beatClock), resolution.y
// (1 in an 8-bit canvas), 0.5 (Shift_Like) and the input's 1, so steps sit at
// quarters of the canvas width; column 3 shows the input, which has a
// horizontal step. Where the steps land after the stretch tells the canvas
// size on both axes.
TEST_F(ClockProbe, EffectDrawsAtTheRenderSizeAndIsStretchedOverTheViewport) {
    struct Case {
        int width, height;
        float option;  // Render_Scale: 0 Auto, 1 Full, 2 75%, 3 50%
        int canvasWidth, canvasHeight;
    };
    // Wide viewports keep the analysis grid small (32 and 30 rows).
    for (const Case& c : {Case{512, 32, 1, 512, 32}, Case{512, 32, 0, 512, 32}, Case{512, 32, 3, 256, 16},
                          Case{512, 32, 2, 384, 24}, Case{160, 10, 3, 80, 16}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " option " << c.option);
        const zt::ffgl::ViewportRecord viewport{5, 3, static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height)};
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Render_Scale", c.option);

        const int stepRow = c.height / 2 + (c.height / 2) % 2;
        zt::media::Picture input(c.width, c.height, {0, 0, 0, 1});
        for (int y = stepRow; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) input.set(x, y, {1, 1, 1, 1});
        }
        zt::host::Texture texture = zt::host::uploadPicture(input);
        zt::host::RenderTarget out(c.width + 9, c.height + 7);
        out.clear(kSentinel);
        ASSERT_EQ(session->process(instance, out, viewport, {texture.record()}), zt::ffgl::kSuccess);
        const zt::media::Picture whole = out.read();
        const zt::media::Picture got = whole.crop(5, 3, c.width, c.height);

        std::vector<float> columns(c.canvasWidth);
        for (int i = 0; i < c.canvasWidth; ++i) {
            const float u = (i + 0.5f) / static_cast<float>(c.canvasWidth);
            columns[i] = u < 0.25f ? 0.0f : u < 0.5f ? 1.0f : u < 0.75f ? 0.5f : 1.0f;
        }
        const std::vector<float> expectedRow = resample(columns, c.width);
        const int row = c.height / 4;
        for (int x = 0; x < c.width; ++x) {
            EXPECT_NEAR(std::min(got.at(x, row).a, 1.0f), expectedRow[x], 0.01f) << "column " << x;
        }
        if (c.canvasWidth == c.width) {
            // Drawn directly into the float target: resolution is readable.
            EXPECT_EQ(got.at(c.width * 3 / 8, row).b, static_cast<float>(c.width));
            EXPECT_EQ(got.at(c.width * 3 / 8, row).a, static_cast<float>(c.height));
        }

        std::vector<float> inputRows(c.height);
        for (int y = 0; y < c.height; ++y) inputRows[y] = y >= stepRow ? 1.0f : 0.0f;
        std::vector<float> canvasRows(c.canvasHeight);
        const float down = static_cast<float>(c.height) / static_cast<float>(c.canvasHeight);
        for (int k = 0; k < c.canvasHeight; ++k) canvasRows[k] = sampleLinear(inputRows, (k + 0.5f) * down - 0.5f);
        const std::vector<float> expectedColumn = resample(canvasRows, c.height);
        const int column = c.width - 1 - c.width / 16;
        for (int y = 0; y < c.height; ++y) {
            EXPECT_NEAR(got.at(column, y).g, expectedColumn[y], 0.01f) << "row " << y;
        }

        // The whole viewport is drawn, nothing beside it.
        for (int y = 0; y < whole.height; ++y) {
            for (int x = 0; x < whole.width; ++x) {
                const bool inside = x >= 5 && y >= 3 && x < 5 + c.width && y < 3 + c.height;
                const zt::media::RGBA p = whole.at(x, y);
                const bool untouched = p.r == kSentinel.r && p.g == kSentinel.g && p.b == kSentinel.b &&
                                       p.a == kSentinel.a;
                ASSERT_EQ(untouched, !inside) << "pixel " << x << ", " << y;
            }
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
    }
}

// Person scope with edge smoothing and the motion reveal switch every
// offscreen stage on: stabiliser, reveal, the field grid passes, physics.
TEST_F(FieldProbe, ViewportWithAnOriginSurvivesEveryStage) {
    const zt::ffgl::ViewportRecord viewport{13, 7, 480, 32};
    const zt::media::Picture input = zt::media::testPattern(480, 32);
    for (float option : {1.0f, 3.0f}) {
        SCOPED_TRACE(::testing::Message() << "Render_Scale " << option);
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Show", kStill);
        set(instance, "Scope", 1.0f);
        set(instance, "Edge_Smooth", 0.8f);
        set(instance, "Motion_Mode", 1.0f);
        set(instance, "Render_Scale", option);
        zt::host::Texture texture = zt::host::uploadPicture(input);
        zt::host::RenderTarget out(512, 48);
        for (int frame = 0; frame < 3; ++frame) {
            out.clear(kSentinel);
            plugin->setTime(instance, frame / 60.0);
            ASSERT_EQ(session->process(instance, out, viewport, {texture.record()}), zt::ffgl::kSuccess);
        }
        const zt::media::Picture whole = out.read();
        for (int y = 0; y < whole.height; ++y) {
            for (int x = 0; x < whole.width; ++x) {
                const bool inside = x >= 13 && y >= 7 && x < 13 + 480 && y < 7 + 32;
                const zt::media::RGBA p = whole.at(x, y);
                const bool untouched = p.r == kSentinel.r && p.g == kSentinel.g && p.b == kSentinel.b &&
                                       p.a == kSentinel.a;
                ASSERT_EQ(untouched, !inside) << "pixel " << x << ", " << y;
            }
        }
        if (option == 1.0f) {
            // Drawn directly: the picture sits exactly in the viewport.
            const zt::media::Picture got = whole.crop(13, 7, 480, 32);
            EXPECT_LT(zt::media::maxDifference(got, input), 2.5f / 255.0f)
                << zt::media::firstDifference(got, input, 2.5f / 255.0f);
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
    }
}

}  // namespace
}  // namespace zt::pipeline_test
