// The physics passes against the CPU reference of the update, texel by
// texel, on a few frames of a swinging soft ellipse. The reference is fed
// the mask field and the previous physics field the GPU itself had, so each
// frame is checked on its own and rounding does not pile up.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host_fixture.h"
#include "physics_reference.h"
#include "soft_ellipse.h"

namespace zt::pipeline_test {
namespace {

namespace ref = physics_reference;
using ref::ulp16;

struct Worst {
    float diff = 0, value = 0;
    int x = 0, y = 0;
};

TEST_F(FieldProbe, PhysicsPassesMatchTheReferenceUpdate) {
    // 480 columns, so every output pixel is one field texel.
    const int width = 480, height = 270;
    const ffgl::ViewportRecord viewport{0, 0, width, height};
    const auto [maskView, physicsView] = maskAndPhysicsViews(viewport, kMask, kPhysics);
    ASSERT_NE(physicsView, nullptr);

    const double frameRate = 25.0;
    const int frames = 8;
    ref::Picture physics(width, height), spring(width, height);  // as created: zero
    for (int frame = 0; frame < frames; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        const double t = frame / frameRate;
        const zt::media::Picture input = softEllipse(width, height, t);
        const zt::media::Picture mask = drawFrameAt(maskView, t, input, viewport);
        const zt::media::Picture gpu = drawFrameAt(physicsView, t, input, viewport);
        // The first frame after creation measures 1/60 s; the first two are
        // warm-up frames.
        const float dt = frame == 0 ? 1.0f / 60.0f : static_cast<float>(t - (frame - 1) / frameRate);
        const ref::Step step = ref::update({mask, physics, spring, dt, frame < 2 ? 0.0f : 1.0f, 1.0f});

        // Velocity within two 16-bit float steps at the top of its range (the
        // flow is clamped to 4 uv/s), whatever this frame's fastest texel:
        // the GPU's filtering and arithmetic round otherwise than the
        // reference's, which moves a weak flow, and the trust in a flow that
        // explains only part of its change, by a few thousandths of a uv/s.
        // The displacement is driven by the velocity's change over one
        // frame interval, so its tolerance is the velocity's difference at the
        // texel carried through the spring (3 x Inertia x dt) and, for an
        // update whose spring continues from where the velocity says the
        // content was, through that point; plus the rounding of the stored
        // spring velocity over one step and of the displacement itself.
        float largestV = 0, largestD = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const zt::media::RGBA g = gpu.at(x, y);
                largestV = std::max({largestV, std::fabs(g.r), std::fabs(g.g)});
                largestD = std::max({largestD, std::fabs(g.b), std::fabs(g.a)});
            }
        }
        const float vTolerance = 2.0f * ulp16(std::nextafter(4.0f, 0.0f));
        Worst velocity, displacement;
        int outside = 0, beyond = 0;
        float worstShare = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const zt::media::RGBA g = gpu.at(x, y), r = step.physics.at(x, y);
                const float dv[2] = {std::fabs(g.r - r.r), std::fabs(g.g - r.g)};
                const float dd[2] = {std::fabs(g.b - r.b), std::fabs(g.a - r.a)};
                const float want[4] = {r.r, r.g, r.b, r.a}, got[4] = {g.r, g.g, g.b, g.a};
                for (int c = 0; c < 2; ++c) {
                    const float before = c == 0 ? step.carried.at(x, y).b : step.carried.at(x, y).a;
                    const float springV = std::fabs(c == 0 ? spring.at(x, y).r : spring.at(x, y).g);
                    // The point the spring continues from moves with the velocity;
                    // twice, for the spring velocity the reference recovers below.
                    const zt::media::RGBA slope = step.slope.at(x, y);
                    const float moved = 2.0f * dt * (dv[0] + dv[1] + ulp16(std::fabs(g.r)) + ulp16(std::fabs(g.g)));
                    const float dTolerance = 3.0f * dt * (dv[c] + ulp16(std::fabs(got[c]))) +
                                             moved * ((c == 0 ? slope.r : slope.g) + dt * (c == 0 ? slope.b : slope.a)) +
                                             2.0f * dt * ulp16(springV) +
                                             8.0f * ulp16(std::max(std::fabs(got[c + 2]), std::fabs(before))) + 2e-6f;
                    worstShare = std::max(worstShare, dd[c] / dTolerance);
                    if (!(dv[c] <= vTolerance) || !(dd[c] <= 2.0f * dTolerance)) ++outside;
                    if (!(dd[c] <= dTolerance)) ++beyond;
                    if (dv[c] > velocity.diff) velocity = {dv[c], want[c], x, y};
                    if (dd[c] > displacement.diff) displacement = {dd[c], want[c + 2], x, y};
                }
            }
        }
        std::printf("frame %d: largest |v| %.4f uv/s, max |diff| %.3g at (%d, %d) of %.4f; "
                    "largest |D| %.5f uv, max |diff| %.3g at (%d, %d) of %.5f; D diff / tolerance %.2f\n",
                    frame, largestV, velocity.diff, velocity.x, velocity.y, velocity.value, largestD,
                    displacement.diff, displacement.x, displacement.y, displacement.value, worstShare);
        // The recovered spring velocity is itself rounded: a few texels of
        // the 129,600 may pass the tolerance, none by twice.
        EXPECT_EQ(outside, 0);
        EXPECT_LE(beyond, 10);
        if (frame >= 3) {
            // The ellipse moves at about 1.1 uv/s: the comparison is not of zeros.
            EXPECT_GT(largestV, 0.3f);
            EXPECT_GT(largestD, 0.002f);
        }
        // The GPU's spring velocity, which no program shows, follows from its
        // displacement step where that was not clamped; elsewhere the
        // reference's own stands in.
        spring = step.spring;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const zt::media::RGBA now = gpu.at(x, y), before = step.carried.at(x, y);
                zt::media::RGBA u = spring.at(x, y);
                if (std::fabs(now.b) < 0.0799f) u.r = ref::toHalf((now.b - before.b) / dt);
                if (std::fabs(now.a) < 0.0799f) u.g = ref::toHalf((now.a - before.a) / dt);
                spring.set(x, y, u);
            }
        }
        physics = gpu;
    }
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
