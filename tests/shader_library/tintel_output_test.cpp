// The effect's picture as a host sees it: the built plugin loaded through the
// headless host, fed small pictures, its output read back as floats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/plugin_path.h"

namespace {

constexpr int kW = 96;
constexpr int kH = 8;
constexpr zt::ffgl::ViewportRecord kViewport{0, 0, kW, kH};
constexpr uint32_t kShift = 0, kHaze = 1, kVolume3D = 4, kMix = 5, kMotionMode = 6, kMotion = 7, kStudio3D = 10,
                   kInertia = 16, kScope = 17, kMaskSource = 18, kRenderScale = 20;
constexpr uint32_t kParamCount = 21;

// The look's reference values are given to three decimals.
constexpr float kAbout = 0.005f;

struct Setting {
    uint32_t index;
    float value;
};

void PrintTo(const Setting& s, std::ostream* os) { *os << "parameter " << s.index << " = " << s.value; }

class TintelOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context = zt::host::GLContext::create(error);
        ASSERT_TRUE(context) << error;
        plugin = zt::host::PluginLibrary::open(zt::testing::pluginPath(ZT_TINTEL_PATH), error);
        ASSERT_TRUE(plugin) << error;
        session = std::make_unique<zt::host::Session>(*context, *plugin);
        // One output target for the whole test: the session keeps binding it.
        target = std::make_unique<zt::host::RenderTarget>(kW, kH);
        session->setBinding(*target, kViewport);
    }

    void TearDown() override {
        if (session) {
            for (const std::string& v : session->contractViolations()) ADD_FAILURE() << v;
        }
        session.reset();
        target.reset();
        plugin.reset();
        context.reset();
    }

    // A fresh instance with Inertia 0 and the given settings draws `frames`
    // frames of the picture; the last one is returned.
    zt::media::Picture render(const zt::media::Picture& picture, const std::vector<Setting>& settings = {},
                              zt::host::TextureFormat format = zt::host::TextureFormat::RGBA32F,
                              uint32_t hardwareWidth = 0, uint32_t hardwareHeight = 0, int frames = 2,
                              const zt::media::RGBA& outside = {1.0f, 0.0f, 1.0f, 1.0f}) {
        void* instance = session->instantiate(kViewport);
        EXPECT_NE(instance, nullptr);
        if (instance == nullptr) return {};
        EXPECT_EQ(plugin->setParameter(instance, kInertia, 0.0f), zt::ffgl::kSuccess);
        for (const Setting& s : settings) EXPECT_EQ(plugin->setParameter(instance, s.index, s.value), zt::ffgl::kSuccess);
        zt::host::Texture texture = zt::host::uploadPicture(picture, format, hardwareWidth, hardwareHeight, outside);
        target->clear({0.5f, 0.5f, 0.5f, 0.5f});
        for (int f = 0; f < frames; ++f) {
            EXPECT_EQ(session->process(instance, *target, kViewport, {texture.record()}), zt::ffgl::kSuccess);
        }
        zt::media::Picture result = target->read();
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        return result;
    }

    std::unique_ptr<zt::host::GLContext> context;
    std::unique_ptr<zt::host::PluginLibrary> plugin;
    std::unique_ptr<zt::host::Session> session;
    std::unique_ptr<zt::host::RenderTarget> target;
};

float uvY(int row) { return (static_cast<float>(row) + 0.5f) / kH; }

std::string show(const zt::media::RGBA& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

struct GreyCase {
    zt::host::TextureFormat format;
    float tolerance;  // three decimals, plus 8-bit input steps where they apply
};

class TintelGrey : public TintelOutput, public ::testing::WithParamInterface<GreyCase> {};

TEST_P(TintelGrey, MidGreyRunsFromTheBottomHueToTheTopHue) {
    // About (0.519, 0.602, 0.678) at the bottom, (0.599, 0.569, 0.650) in
    // the middle, (0.678, 0.535, 0.621) at the top; linear in between, since
    // the tint mixes the two hues by the height.
    const float bottom[3] = {0.519f, 0.602f, 0.678f};
    const float middle[3] = {0.599f, 0.569f, 0.650f};
    const float top[3] = {0.678f, 0.535f, 0.621f};
    const zt::media::Picture out = render(zt::media::Picture(kW, kH, {0.5f, 0.5f, 0.5f, 1.0f}), {}, GetParam().format);
    ASSERT_EQ(out.width, kW);
    const float tol = GetParam().tolerance;
    for (int y = 0; y < kH; ++y) {
        const float t = uvY(y);
        for (int x = 0; x < kW; ++x) {
            const zt::media::RGBA c = out.at(x, y);
            const float got[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k) {
                const float want = t < 0.5f ? bottom[k] + (middle[k] - bottom[k]) * t * 2.0f
                                            : middle[k] + (top[k] - middle[k]) * (t - 0.5f) * 2.0f;
                ASSERT_NEAR(got[k], want, tol) << "pixel (" << x << ", " << y << ") channel " << k << ": " << show(c);
            }
            ASSERT_NEAR(c.a, 1.0f, 1e-6f) << "pixel (" << x << ", " << y << ")";
        }
    }
    // The quoted end values themselves, from the two outermost rows.
    for (int k = 0; k < 3; ++k) {
        const auto ch = [&](int row) {
            const zt::media::RGBA c = out.at(kW / 2, row);
            return k == 0 ? c.r : k == 1 ? c.g : c.b;
        };
        EXPECT_NEAR(1.5f * ch(0) - 0.5f * ch(1), bottom[k], tol) << "bottom edge, channel " << k;
        EXPECT_NEAR(1.5f * ch(kH - 1) - 0.5f * ch(kH - 2), top[k], tol) << "top edge, channel " << k;
        EXPECT_NEAR(0.5f * (ch(kH / 2 - 1) + ch(kH / 2)), middle[k], tol) << "middle, channel " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(InputFormats, TintelGrey,
                         ::testing::Values(GreyCase{zt::host::TextureFormat::RGBA32F, kAbout},
                                           // 0.5 arrives as 128/255; the look scales it by about 1.1.
                                           GreyCase{zt::host::TextureFormat::RGBA8, kAbout + 0.003f}));

TEST_F(TintelOutput, BlackBecomesTheHazeGrey) {
    const zt::media::Picture out = render(zt::media::Picture(kW, kH, {0.0f, 0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(out.width, kW);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const zt::media::RGBA c = out.at(x, y);
            ASSERT_NEAR(c.r, 0.11f, kAbout) << show(c);
            ASSERT_NEAR(c.g, 0.11f, kAbout) << show(c);
            ASSERT_NEAR(c.b, 0.11f, kAbout) << show(c);
            ASSERT_NEAR(c.a, 1.0f, 1e-6f) << show(c);
        }
    }
}

TEST_F(TintelOutput, WhiteClipsToTheBottomHue) {
    const zt::media::Picture out = render(zt::media::Picture(kW, kH, {1.0f, 1.0f, 1.0f, 1.0f}));
    ASSERT_EQ(out.width, kW);
    const zt::media::RGBA r0 = out.at(kW / 2, 0);
    const zt::media::RGBA r1 = out.at(kW / 2, 1);
    // Red still rises with the height there; green and blue are clipped.
    EXPECT_NEAR(1.5f * r0.r - 0.5f * r1.r, 0.929f, kAbout) << show(r0) << " " << show(r1);
    EXPECT_NEAR(r0.g, 1.0f, 1e-5f) << show(r0);
    EXPECT_NEAR(r0.b, 1.0f, 1e-5f) << show(r0);
    EXPECT_NEAR(r0.a, 1.0f, 1e-6f) << show(r0);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const zt::media::RGBA c = out.at(x, y);
            ASSERT_LE(std::max({c.r, c.g, c.b}), 1.0f) << "(" << x << ", " << y << ") " << show(c);
        }
    }
}

TEST_F(TintelOutput, TransparentStaysTransparentBlack) {
    const std::vector<std::vector<Setting>> settings = {
        {}, {{kHaze, 1.0f}, {kShift, 1.0f}}, {{kVolume3D, 1.0f}}, {{kMix, 0.0f}}};
    for (const auto& s : settings) {
        const zt::media::Picture out = render(zt::media::Picture(kW, kH, {0.0f, 0.0f, 0.0f, 0.0f}), s);
        ASSERT_EQ(out.width, kW);
        EXPECT_EQ(zt::media::maxDifference(out, zt::media::Picture(kW, kH)), 0.0f)
            << "with " << s.size()
            << " settings: " << zt::media::firstDifference(out, zt::media::Picture(kW, kH), 0.0f);
    }
}

TEST_F(TintelOutput, MixZeroReturnsTheSource) {
    const zt::media::Picture in = zt::media::testPattern(kW, kH);
    const zt::media::Picture out = render(in, {{kMix, 0.0f}}, zt::host::TextureFormat::RGBA8);
    // Un-premultiplying and premultiplying again costs only rounding.
    EXPECT_LT(zt::media::maxDifference(out, in), 1e-4f) << zt::media::firstDifference(out, in, 1e-4f);
}

// The same picture alone in its texture and inside a larger one filled with
// opaque magenta must give the same output; inside one filled with green,
// exactly the same, since nothing outside the picture may reach it. Alone
// and inside differ slightly with the stabiliser on ("Person"): its 16-bit
// copy of the input has the larger texture's size, and the software
// rasteriser filters it with size-dependent rounding (up to 1.5e-3 after the
// relief's gradients).
class TintelInsideLargerTexture : public TintelOutput, public ::testing::WithParamInterface<std::vector<Setting>> {};

TEST_P(TintelInsideLargerTexture, NeverShowsWhatLiesOutsideThePicture) {
    const zt::media::Picture in = zt::media::testPattern(kW, kH);
    const zt::media::Picture alone = render(in, GetParam(), zt::host::TextureFormat::RGBA8, 0, 0, 3);
    const zt::media::Picture inside = render(in, GetParam(), zt::host::TextureFormat::RGBA8, kW + 13, kH + 13, 3);
    const zt::media::Picture insideGreen =
        render(in, GetParam(), zt::host::TextureFormat::RGBA8, kW + 13, kH + 13, 3, {0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(zt::media::maxDifference(inside, insideGreen), 0.0f)
        << zt::media::firstDifference(inside, insideGreen, 0.0f);
    EXPECT_LT(zt::media::maxDifference(inside, alone), 2e-3f) << zt::media::firstDifference(inside, alone, 2e-3f);
}

// Studio 3D is not combined with "Person" here: its edge tube drifts with the
// wall-clock time, so two runs never match.
INSTANTIATE_TEST_SUITE_P(Settings, TintelInsideLargerTexture,
                         ::testing::Values(std::vector<Setting>{}, std::vector<Setting>{{kShift, 1.0f}, {kHaze, 1.0f}},
                                           std::vector<Setting>{{kVolume3D, 1.0f}},
                                           std::vector<Setting>{{kScope, 1.0f}, {kVolume3D, 1.0f}},
                                           std::vector<Setting>{{kStudio3D, 1.0f}}));

// A picture with transparent, faint and opaque parts, for the bad-input runs.
zt::media::Picture mixedPicture(int w, int h) {
    zt::media::Picture p = zt::media::testPattern(w, h);
    for (int x = 0; x < w; ++x) {
        p.set(x, 0, {0.0f, 0.0f, 0.0f, 0.0f});
        p.set(x, 1, {0.0f, 0.0f, 0.0f, 0.0f});
        p.set(x, 2, {1.0f / 255.0f, 0.0f, 1.0f / 255.0f, 1.0f / 255.0f});
    }
    for (int y = 0; y < h; ++y) p.set(w / 2, y, {1.0f, 1.0f, 1.0f, 1.0f});
    return p;
}

// NaN or infinity anywhere, alpha outside 0..1, or (strict) colour outside 0..alpha.
std::string firstInvalid(const zt::media::Picture& p, bool strict = true) {
    const float eps = 1e-5f;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const zt::media::RGBA c = p.at(x, y);
            const bool finite = std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
            const bool premultiplied =
                c.r >= -eps && c.g >= -eps && c.b >= -eps && c.r <= c.a + eps && c.g <= c.a + eps && c.b <= c.a + eps;
            const bool ok = finite && c.a >= -eps && c.a <= 1.0f + eps && (premultiplied || !strict);
            if (!ok) return "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + show(c);
        }
    }
    return {};
}

const char* const kParamNames[kParamCount] = {
    "Shift",    "Haze",        "Hue_Top",      "Hue_Bottom", "Volume_3D",   "Mix",      "Motion_Mode",
    "Motion",   "Motion_Sens", "Motion_Decay", "Studio_3D",  "Debris",      "Collide",  "Ground",
    "Material", "Edge_Smooth", "Inertia",      "Scope",      "Mask_Source", "Luma_Key", "Render_Scale"};

// Where the bad value lands: on the defaults, and with the optional stages
// on, so that parameters read only by a switched-on stage are reached too.
struct BadValueCase {
    uint32_t index;
    bool allOn;
};

void PrintTo(const BadValueCase& c, std::ostream* os) {
    *os << kParamNames[c.index] << (c.allOn ? " with the optional stages on" : " on the defaults");
}

std::vector<BadValueCase> badValueCases() {
    std::vector<BadValueCase> cases;
    for (bool allOn : {false, true}) {
        for (uint32_t i = 0; i < kParamCount; ++i) cases.push_back({i, allOn});
    }
    return cases;
}

// One parameter at a time, on a fresh instance, so a value that poisons the
// frame history shows up under its own name. A wide, low picture keeps the
// 480-column analysis grid short.
class TintelBadValues : public TintelOutput, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(TintelBadValues, GiveAValidPremultipliedPicture) {
    constexpr int kWideW = 96;
    constexpr int kWideH = 6;
    constexpr zt::ffgl::ViewportRecord kWide{0, 0, kWideW, kWideH};
    const uint32_t index = GetParam().index;
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -3.0f, 5.0f};
    // Motion reveal, relief, person mask by luma key, half render size.
    const std::vector<Setting> allOn = {{kMotionMode, 1.0f}, {kMotion, 0.7f},     {kVolume3D, 0.8f},
                                        {kScope, 1.0f},      {kMaskSource, 1.0f}, {kRenderScale, 3.0f}};
    // Studio 3D lets its edge highlights and its saturation push exceed the
    // alpha even at in-range values, so with it on over a person mask only
    // NaN, infinity and the alpha range are checked.
    const bool strict = !(GetParam().allOn && index == kStudio3D);

    zt::host::RenderTarget wide(kWideW, kWideH);
    session->setBinding(wide, kWide);
    // Before `wide` goes, even on an early return, the session binds the
    // fixture's target again.
    struct RestoreBinding {
        zt::host::Session& session;
        const zt::host::RenderTarget& target;
        ~RestoreBinding() { session.setBinding(target, kViewport); }
    } restore{*session, *target};
    zt::host::Texture texture = zt::host::uploadPicture(mixedPicture(kWideW, kWideH), zt::host::TextureFormat::RGBA8);
    void* instance = session->instantiate(kWide);
    ASSERT_NE(instance, nullptr);
    if (index != kInertia) {
        ASSERT_EQ(plugin->setParameter(instance, kInertia, 0.0f), zt::ffgl::kSuccess);
    }
    if (GetParam().allOn) {
        for (const Setting& s : allOn) ASSERT_EQ(plugin->setParameter(instance, s.index, s.value), zt::ffgl::kSuccess);
    }
    for (float v : values) {
        plugin->setParameter(instance, index, v);
        for (int f = 0; f < 2; ++f) {
            EXPECT_EQ(session->process(instance, wide, kWide, {texture.record()}), zt::ffgl::kSuccess)
                << kParamNames[index] << " = " << v;
        }
        const std::string bad = firstInvalid(wide.read(), strict);
        EXPECT_TRUE(bad.empty()) << kParamNames[index] << " = " << v << ": invalid pixel " << bad;
    }
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
}

INSTANTIATE_TEST_SUITE_P(EveryParameter, TintelBadValues, ::testing::ValuesIn(badValueCases()),
                         [](const ::testing::TestParamInfo<BadValueCase>& info) {
                             return std::string(kParamNames[info.param.index]) +
                                    (info.param.allOn ? "_AllOn" : "_Defaults");
                         });

}  // namespace
