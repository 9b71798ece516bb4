// The analysis fields as effects read them: the mask per scope and source,
// the body velocity of the physics field, and the inertial wobble it drives.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "host_fixture.h"

namespace zt::pipeline_test {
namespace {

// Five bands of 96 pixels, premultiplied: opaque dark (luma 0.05), opaque
// bright (0.3), half-transparent bright (straight luma 0.3), transparent,
// opaque at luma 0.12.
zt::media::Picture maskBands() {
    const zt::media::RGBA bands[5] = {{0.05f, 0.05f, 0.05f, 1.0f},
                                      {0.3f, 0.3f, 0.3f, 1.0f},
                                      {0.15f, 0.15f, 0.15f, 0.5f},
                                      {0.0f, 0.0f, 0.0f, 0.0f},
                                      {0.12f, 0.12f, 0.12f, 1.0f}};
    zt::media::Picture p(480, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 480; ++x) p.set(x, y, bands[x / 96]);
    }
    return p;
}

TEST_F(FieldProbe, MaskFollowsScopeSourceAndKey) {
    struct Case {
        const char* what;
        float scope, source, key;
        float mask[5];
    };
    const Case cases[] = {
        {"person, alpha", 1, 0, 0.12f, {1, 1, 0.5f, 0, 1}},
        // Below key - 0.04 nothing, above key + 0.04 all, smooth between;
        // luma of the straight colour; transparent is never keyed in.
        {"person, luma key 0.12", 1, 1, 0.12f, {0, 1, 1, 0, 0.5f}},
        {"person, luma key 0.3", 1, 1, 0.3f, {0, 0.5f, 0.5f, 0, 0}},
        {"full frame, alpha", 0, 0, 0.12f, {1, 1, 1, 1, 1}},
        {"full frame, luma key", 0, 1, 0.12f, {1, 1, 1, 1, 1}},
    };
    const float premultipliedLuma[5] = {0.05f, 0.3f, 0.15f, 0.0f, 0.12f};
    const zt::ffgl::ViewportRecord viewport{0, 0, 480, 16};
    void* instance = instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    set(instance, "Show", kMask);
    // No temporal smoothing: every frame shows this frame's mask.
    set(instance, "Edge_Smooth", 0.0f);
    const zt::media::Picture input = maskBands();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(instance, "Scope", c.scope);
        set(instance, "Mask_Source", c.source);
        set(instance, "Luma_Key", c.key);
        const zt::media::Picture field =
            drawFrame(instance, input, viewport, zt::ffgl::kSuccess, zt::host::TextureFormat::RGBA32F);
        for (int band = 0; band < 5; ++band) {
            // The band's inside, away from the blurs' reach across its edges.
            for (int x = band * 96 + 8; x < band * 96 + 88; x += 8) {
                const zt::media::RGBA m = field.at(x, 8);
                ASSERT_NEAR(m.r, c.mask[band], 2e-3f) << "band " << band << " x " << x;
                ASSERT_NEAR(m.a, premultipliedLuma[band], 2e-3f) << "band " << band << " x " << x;
                if (c.scope == 0) {
                    // Both blurs of a mask of 1 everywhere are 1: no gradient.
                    ASSERT_NEAR(m.g, 1.0f, 2e-3f);
                    ASSERT_NEAR(m.b, 1.0f, 2e-3f);
                }
            }
        }
    }
    expectContractIntact();
}

struct Body {
    double cx, cy, halfWidth, halfHeight;  // pixels
    double vx, vy;                         // uv per second
};

// Three grey bodies on a transparent ground: two small squares going right
// and left, a wide bar going up (wide, so its moving edges dominate).
std::vector<Body> bodiesAt(double t, int width, int height) {
    return {{width * (0.1 + 0.1 * t), height / 2.0, 8, 8, 0.1, 0.0},
            {width * (0.35 - 0.1 * t), height / 2.0, 8, 8, -0.1, 0.0},
            {width * 0.75, height * (0.35 + 0.3 * t), 110, 8, 0.0, 0.3}};
}

TEST_F(FieldProbe, TranslatingBodiesGetTheirVelocity) {
    const int width = 480, height = 48;
    const zt::ffgl::ViewportRecord viewport{0, 0, width, height};
    void* instance = instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    set(instance, "Show", kPhysics);
    set(instance, "Scope", 1.0f);  // the mask is the bodies' alpha
    set(instance, "Edge_Smooth", 0.0f);
    const int frames = 12, measured = 4;
    std::vector<double> sumX(3, 0.0), sumY(3, 0.0);
    for (int frame = 0; frame < frames; ++frame) {
        const double t = frame / 30.0;
        const std::vector<Body> bodies = bodiesAt(t, width, height);
        zt::media::Picture input(width, height);
        for (const Body& b : bodies) {
            const zt::media::Picture one = softBox(width, height, b.cx, b.cy, b.halfWidth, b.halfHeight);
            for (size_t i = 0; i < input.rgba.size(); ++i) input.rgba[i] += one.rgba[i];
        }
        const zt::media::Picture field = drawFrameAt(instance, t, input, viewport);
        if (frame < frames - measured) continue;
        // Coverage-weighted mean velocity over each body (the bar's middle).
        for (size_t k = 0; k < bodies.size(); ++k) {
            const Body& b = bodies[k];
            double w = 0, vx = 0, vy = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (std::fabs(x + 0.5 - b.cx) > std::min(b.halfWidth + 2, 50.0) ||
                        std::fabs(y + 0.5 - b.cy) > b.halfHeight + 2) {
                        continue;
                    }
                    const float a = input.at(x, y).a;
                    w += a;
                    vx += a * field.at(x, y).r;
                    vy += a * field.at(x, y).g;
                }
            }
            sumX[k] += vx / w / measured;
            sumY[k] += vy / w / measured;
        }
    }
    const std::vector<Body> bodies = bodiesAt(0, width, height);
    for (size_t k = 0; k < bodies.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "body " << k);
        const double speed = std::hypot(bodies[k].vx, bodies[k].vy);
        const double along = (sumX[k] * bodies[k].vx + sumY[k] * bodies[k].vy) / speed;
        const double across = (-sumX[k] * bodies[k].vy + sumY[k] * bodies[k].vx) / speed;
        // Roughly the right size: the flow is regularised, spread from the
        // edges and decays inside, so it undershoots somewhat.
        EXPECT_GT(along, 0.5 * speed);
        EXPECT_LT(along, 1.3 * speed);
        EXPECT_LT(std::fabs(across), 0.1 * speed);
    }
    expectContractIntact();
}

// Horizontal centroid of the alpha of one row, in pixels.
double centroidX(const zt::media::Picture& p, int row) {
    double w = 0, x = 0;
    for (int i = 0; i < p.width; ++i) {
        w += p.at(i, row).a;
        x += p.at(i, row).a * (i + 0.5);
    }
    return x / w;
}

// A body moves right for 0.3 s and stops. The spring displacement lags while
// it moves, carries on forward when it stops, swings back once and settles.
// Tintel at Mix 0 draws the source at its displaced coordinate, so its output
// shows the wobble as a shift of the picture; the field probe, fed the same
// frames, shows the physics field.
TEST_F(FieldProbe, InertiaWobbleLagsOvershootsOnceAndSettles) {
    const int width = 480, height = 16;
    const zt::ffgl::ViewportRecord viewport{0, 0, width, height};
    std::string error;
    auto tintelLibrary = zt::host::PluginLibrary::open(ZT_TINTEL_PATH, error);
    ASSERT_TRUE(tintelLibrary) << error;
    zt::host::Session tintel(*context, *tintelLibrary);
    tintel.setBinding(zt::host::HostBinding{0, viewport});
    void* look = tintel.instantiate(viewport);
    ASSERT_NE(look, nullptr);
    void* probe = instantiate(viewport);
    ASSERT_NE(probe, nullptr);
    const zt::host::ParameterTable tintelParameters = zt::host::ParameterTable::read(*tintelLibrary);
    const std::pair<const char*, float> looks[] = {{"Mix", 0.0f}, {"Edge_Smooth", 0.0f}, {"Scope", 1.0f}};
    for (const auto& [name, value] : looks) {
        const std::optional<uint32_t> index = tintelParameters.indexOf(name);
        ASSERT_TRUE(index) << name;
        tintelLibrary->setParameter(look, *index, value);
    }
    set(probe, "Show", kPhysics);
    set(probe, "Scope", 1.0f);
    set(probe, "Edge_Smooth", 0.0f);

    const double step = 1.0 / 20.0, stopAt = 0.3, speed = 0.1, halfWidth = 40;
    const int frames = 24;
    const double stoppedX = width * (0.3 + speed * stopAt);
    const int edge = static_cast<int>(stoppedX + halfWidth - 2);  // just inside where the front edge stops
    std::vector<double> shift(frames), displacement(frames);
    zt::media::Picture lastInput, lastOutput;
    for (int frame = 0; frame < frames; ++frame) {
        const double t = frame * step;
        const double cx = width * (0.3 + speed * std::min(t, stopAt));
        const zt::media::Picture input = softBox(width, height, cx, height / 2.0, halfWidth, height / 4.0);
        displacement[frame] = drawFrameAt(probe, t, input, viewport).at(edge, height / 2).b;
        tintelLibrary->setTime(look, t);
        const zt::host::Texture texture = zt::host::uploadPicture(input);
        const zt::host::RenderTarget out(width, height);
        ASSERT_EQ(tintel.process(look, out, viewport, {texture.record()}), zt::ffgl::kSuccess);
        tintel.setBinding(zt::host::HostBinding{0, viewport});
        lastOutput = out.read();
        lastInput = input;
        shift[frame] = centroidX(lastOutput, height / 2) - centroidX(input, height / 2);
    }
    const int stopFrame = static_cast<int>(std::lround(stopAt / step));

    // While moving, the picture trails the body.
    EXPECT_LT(shift[stopFrame], -2.0);
    EXPECT_LT(displacement[stopFrame], -0.005);

    // After the stop: forward first, then one swing back past zero.
    const auto after = displacement.begin() + stopFrame + 1;
    const auto forward = std::max_element(after, displacement.end());
    const double peak = *forward;
    EXPECT_GT(peak, 0.005);
    EXPECT_GT(*std::max_element(shift.begin() + stopFrame + 1, shift.end()), 0.5);
    const auto back = std::min_element(forward, displacement.end());
    EXPECT_LT(*back, -0.1 * peak);
    EXPECT_GT(*back, -0.6 * peak);  // damping ratio 0.35 leaves about a third
    // No second visible swing forward, and the last frames are at rest.
    EXPECT_LT(*std::max_element(back, displacement.end()), 0.15 * peak);
    for (int frame = frames - 3; frame < frames; ++frame) {
        EXPECT_LT(std::fabs(displacement[frame]), 0.1 * peak) << "frame " << frame;
    }
    // At rest the look shows the source exactly where it is.
    EXPECT_LT(zt::media::maxDifference(lastOutput, asUploaded8(lastInput)), 1e-5f);

    EXPECT_EQ(tintel.deinstantiate(look), zt::ffgl::kSuccess);
    for (const std::string& v : tintel.contractViolations()) ADD_FAILURE() << v;
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
