// The effect's picture as a host sees it: the built plugin loaded through the
// headless host, fed small pictures, its output read back as floats.
#include <gtest/gtest.h>

#include <algorithm>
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
                   kDebris = 11, kCollide = 12, kGround = 13, kMaterial = 14, kInertia = 16, kScope = 17,
                   kMaskSource = 18, kRenderScale = 20;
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

    // The same on a viewport of the picture's own size, 32-bit float input.
    zt::media::Picture renderSized(const zt::media::Picture& picture, const std::vector<Setting>& settings) {
        const zt::ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(picture.width),
                                                static_cast<uint32_t>(picture.height)};
        zt::host::RenderTarget sized(viewport.width, viewport.height);
        session->setBinding(sized, viewport);
        void* instance = session->instantiate(viewport);
        EXPECT_NE(instance, nullptr);
        zt::media::Picture result;
        if (instance != nullptr) {
            EXPECT_EQ(plugin->setParameter(instance, kInertia, 0.0f), zt::ffgl::kSuccess);
            for (const Setting& s : settings) {
                EXPECT_EQ(plugin->setParameter(instance, s.index, s.value), zt::ffgl::kSuccess);
            }
            zt::host::Texture texture = zt::host::uploadPicture(picture, zt::host::TextureFormat::RGBA32F);
            for (int f = 0; f < 2; ++f) {
                EXPECT_EQ(session->process(instance, sized, viewport, {texture.record()}), zt::ffgl::kSuccess);
            }
            result = sized.read();
            EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        }
        // The fixture's target is the one later calls bind.
        session->setBinding(*target, kViewport);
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

// The look's reference points: an opaque uniform picture and what it comes
// out as where uv.y is 0, 0.5 and 1. Where all three are given the tint is
// linear in the height between them, so every row is checked against them;
// white clips, and only its bottom edge is given.
struct LookCase {
    const char* name;
    float level;
    zt::host::TextureFormat format;
    float tolerance;  // three decimals, plus 8-bit input steps where they apply
    int points;       // 3: bottom, middle and top; 1: the bottom only
    float rgb[3][3];
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class TintelLook : public TintelOutput, public ::testing::WithParamInterface<LookCase> {};

TEST_P(TintelLook, UniformPictureComesOutAsQuoted) {
    const LookCase& c = GetParam();
    const zt::media::Picture out = render(zt::media::Picture(kW, kH, {c.level, c.level, c.level, 1.0f}), {}, c.format);
    ASSERT_EQ(out.width, kW);
    const float tol = c.tolerance;
    const auto channel = [](const zt::media::RGBA& p, int k) { return k == 0 ? p.r : k == 1 ? p.g : p.b; };
    for (int y = 0; y < kH; ++y) {
        const float t = uvY(y);
        for (int x = 0; x < kW; ++x) {
            const zt::media::RGBA p = out.at(x, y);
            ASSERT_NEAR(p.a, 1.0f, 1e-6f) << "pixel (" << x << ", " << y << ")";
            for (int k = 0; k < 3; ++k) {
                ASSERT_LE(channel(p, k), 1.0f) << "pixel (" << x << ", " << y << "): " << show(p);
                if (c.points < 3) continue;
                const float want = t < 0.5f ? c.rgb[0][k] + (c.rgb[1][k] - c.rgb[0][k]) * t * 2.0f
                                            : c.rgb[1][k] + (c.rgb[2][k] - c.rgb[1][k]) * (t - 0.5f) * 2.0f;
                ASSERT_NEAR(channel(p, k), want, tol)
                    << "pixel (" << x << ", " << y << ") channel " << k << ": " << show(p);
            }
        }
    }
    // The quoted values themselves, from the outermost and the middle rows.
    const auto at = [&](int row, int k) { return channel(out.at(kW / 2, row), k); };
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(1.5f * at(0, k) - 0.5f * at(1, k), c.rgb[0][k], tol) << "bottom edge, channel " << k;
        if (c.points < 3) continue;
        EXPECT_NEAR(0.5f * (at(kH / 2 - 1, k) + at(kH / 2, k)), c.rgb[1][k], tol) << "middle, channel " << k;
        EXPECT_NEAR(1.5f * at(kH - 1, k) - 0.5f * at(kH - 2, k), c.rgb[2][k], tol) << "top edge, channel " << k;
    }
}

constexpr float kMidGrey[3][3] = {{0.519f, 0.602f, 0.678f}, {0.599f, 0.569f, 0.650f}, {0.678f, 0.535f, 0.621f}};

LookCase midGrey(const char* name, zt::host::TextureFormat format, float tolerance) {
    LookCase c{name, 0.5f, format, tolerance, 3, {}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) c.rgb[i][k] = kMidGrey[i][k];
    }
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Quoted, TintelLook,
    ::testing::Values(midGrey("MidGrey", zt::host::TextureFormat::RGBA32F, kAbout),
                      // 0.5 arrives as 128/255; the look scales it by about 1.1.
                      midGrey("MidGrey8Bit", zt::host::TextureFormat::RGBA8, kAbout + 0.003f),
                      // The haze's white lift only.
                      LookCase{"Black", 0.0f, zt::host::TextureFormat::RGBA32F, kAbout, 3,
                               {{0.11f, 0.11f, 0.11f}, {0.11f, 0.11f, 0.11f}, {0.11f, 0.11f, 0.11f}}},
                      // Red still rises with the height there; green and blue are clipped.
                      LookCase{"White", 1.0f, zt::host::TextureFormat::RGBA32F, kAbout, 1, {{0.929f, 1.0f, 1.0f}}}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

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

// An opaque picture with a colour of its own in every column, so a sideways
// shift shows, and brightening upwards, so an upward one does; dim enough
// that the look never clips it. Moved by (dx, dy) pixels: each pixel shows
// what lies dx to its right and dy above it. dx is whole; the rise is
// linear, so a fractional dy is exact where the texture filter reads it.
zt::media::Picture columnsOnARamp(int w, int h, int dx, double dy) {
    zt::media::Picture p(w, h);
    for (int y = 0; y < h; ++y) {
        const float rise = static_cast<float>(0.45 * (y + 0.5 + dy) / h);
        for (int x = 0; x < w; ++x) {
            const unsigned column = static_cast<unsigned>(std::clamp(x + dx, 0, w - 1));
            float c[3];
            for (unsigned k = 0; k < 3; ++k) c[k] = 0.05f + 0.3f * static_cast<float>((column * 37u + k * 101u) % 29u) / 28.0f;
            p.set(x, y, {c[0] + rise, c[1] + rise, c[2] + rise, 1.0f});
        }
    }
    return p;
}

// Shift 1 reads red 0.6 % of the width to the right and 0.3 % of the height
// up, blue as far the other way and green in place: each channel is the one
// Shift 0 draws of the picture moved by that much. 0.6 % of 500 pixels is 3;
// 0.3 % of 24 is 0.072, a rise of 0.0014 here.
TEST_F(TintelOutput, FringeTakesRedFromUpRightAndBlueFromDownLeft) {
    constexpr int w = 500, h = 24;
    constexpr int dx = 3;
    constexpr double dy = 0.003 * h;
    const std::vector<Setting> fringe = {{kShift, 1.0f}, {kHaze, 0.0f}};
    const std::vector<Setting> none = {{kShift, 0.0f}, {kHaze, 0.0f}};
    const zt::media::Picture out = renderSized(columnsOnARamp(w, h, 0, 0.0), fringe);
    struct Channel {
        const char* name;
        int k;
        int dx;
        double dy;
    };
    for (const Channel& c : {Channel{"red", 0, dx, dy}, Channel{"green", 1, 0, 0.0}, Channel{"blue", 2, -dx, -dy}}) {
        SCOPED_TRACE(c.name);
        const zt::media::Picture expected = renderSized(columnsOnARamp(w, h, c.dx, c.dy), none);
        ASSERT_EQ(out.width, w);
        ASSERT_EQ(expected.width, w);
        // Away from the borders, where the moved picture repeats its edge.
        float worst = 0.0f;
        std::string where;
        for (int y = 1; y < h - 1; ++y) {
            for (int x = dx + 1; x < w - dx - 1; ++x) {
                const float d = std::fabs(out.texel(x, y)[c.k] - expected.texel(x, y)[c.k]);
                if (d > worst) {
                    worst = d;
                    where = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + show(out.at(x, y)) +
                            ", moved picture " + show(expected.at(x, y));
                }
            }
        }
        EXPECT_LT(worst, 3e-4f) << where;
    }
}

// The glow around one white pixel on black at Haze 1: eight reads at 6
// pixels (weight 1.5) and eight at 12 (weight 1) of 22 in all, at a fifth
// of their brightness, in directions between the axes. So 0.2 x 12/22 of
// the pixel lands 6 pixels away, 0.2 x 8/22 lands 12 away, within the
// filter's reach of a pixel either way, and none anywhere else.
TEST_F(TintelOutput, GlowIsARingOfSixAndTwelvePixelsAtAFifthOfTheBrightness) {
    constexpr int w = 64, h = 40, cx = 32, cy = 20;
    zt::media::Picture in(w, h, {0.0f, 0.0f, 0.0f, 1.0f});
    in.set(cx, cy, {1.0f, 1.0f, 1.0f, 1.0f});
    const zt::media::Picture out = renderSized(in, {{kHaze, 1.0f}, {kShift, 0.0f}});
    ASSERT_EQ(out.width, w);
    // Black lifted by the haze alone, far from the pixel.
    const zt::media::RGBA floor = out.at(0, 0);
    EXPECT_NEAR(floor.r, 0.22f, 1e-5f) << "black is lifted 22 % towards white";
    double inner = 0.0, outer = 0.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x == cx && y == cy) continue;
            const zt::media::RGBA o = out.at(x, y);
            const float glow[3] = {o.r - floor.r, o.g - floor.g, o.b - floor.b};
            const double r = std::hypot(x - cx, y - cy);
            SCOPED_TRACE(::testing::Message() << "pixel (" << x << ", " << y << ") " << show(o));
            EXPECT_NEAR(glow[1], glow[0], 1e-6f) << "white glows white";
            EXPECT_NEAR(glow[2], glow[0], 1e-6f) << "white glows white";
            if (r >= 4.5 && r <= 7.5 && x != cx && y != cy) {
                inner += glow[0];
            } else if (r >= 10.5 && r <= 13.5 && x != cx && y != cy) {
                outer += glow[0];
            } else {
                ASSERT_NEAR(glow[0], 0.0f, 1e-6f) << "no glow here";
            }
        }
    }
    EXPECT_NEAR(inner, 0.2 * 12.0 / 22.0, 1e-3) << "6 pixels out";
    EXPECT_NEAR(outer, 0.2 * 8.0 / 22.0, 1e-3) << "12 pixels out";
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
    // The debris parameters are read only while a material is chosen and
    // debris is on ("Solid": it falls, collides and lands). Over a person
    // mask the picture moves a little every frame, so pieces break off and
    // the bad values meet living pieces.
    const bool debris = index == kDebris || index == kCollide || index == kGround;
    const bool moving = debris && GetParam().allOn;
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
    const zt::media::Picture picture = mixedPicture(kWideW, kWideH);
    zt::media::Picture shifted(kWideW, kWideH);
    for (int y = 0; y < kWideH; ++y) {
        for (int x = 0; x < kWideW; ++x) shifted.set(x, y, picture.at((x + 3) % kWideW, y));
    }
    const zt::host::Texture textures[2] = {zt::host::uploadPicture(picture, zt::host::TextureFormat::RGBA8),
                                           zt::host::uploadPicture(shifted, zt::host::TextureFormat::RGBA8)};
    void* instance = session->instantiate(kWide);
    ASSERT_NE(instance, nullptr);
    if (index != kInertia) {
        ASSERT_EQ(plugin->setParameter(instance, kInertia, 0.0f), zt::ffgl::kSuccess);
    }
    if (GetParam().allOn) {
        for (const Setting& s : allOn) ASSERT_EQ(plugin->setParameter(instance, s.index, s.value), zt::ffgl::kSuccess);
    }
    if (debris) {
        ASSERT_EQ(plugin->setParameter(instance, kMaterial, 3.0f), zt::ffgl::kSuccess);
        ASSERT_EQ(plugin->setParameter(instance, kDebris, 1.0f), zt::ffgl::kSuccess);
    }
    // The fields take two frames to warm up; pieces live from the third on.
    int frame = 0;
    for (; moving && frame < 4; ++frame) {
        EXPECT_EQ(session->process(instance, wide, kWide, {textures[frame % 2].record()}), zt::ffgl::kSuccess);
    }
    for (float v : values) {
        plugin->setParameter(instance, index, v);
        for (int f = 0; f < 2; ++f, ++frame) {
            const zt::host::Texture& texture = textures[moving ? frame % 2 : 0];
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
