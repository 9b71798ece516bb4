// The physics field must stay the one the update gave when it was drawn
// twice, each draw writing one half of it, however the GPU gets there now.
// That program is kept as the reference and run here, on the plugin's own
// target and pass classes, from the mask field the plugin had each frame,
// with its own spring and physics histories. Figures walk across all four
// borders of the picture for 60 frames; the two physics fields agree within
// 16-bit float rounding at every texel, the borders' among them, on every
// frame.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "ffgl/program.h"
#include "ffgl/quad.h"
#include "host_fixture.h"
#include "physics_reference.h"
#include "pipeline/pass.h"
#include "pipeline/render_target.h"
#include "reference_glsl.h"
#include "shaders/library.h"

namespace zt::pipeline_test {
namespace {

using physics_reference::ulp16;

// The two-draw update with the plugin's targets: RGBA16F, linear, clamped,
// created cleared, its physics pair's index also picking the spring entry.
class TwoDrawUpdate {
public:
    bool create(int width, int height) {
        if (!quad_.create() || !program_.compile(shaders::passthroughVertex(), glsl::physics_pass_two_draws)) {
            return false;
        }
        for (int k = 0; k < 2; ++k) {
            if (!physics_.entry[k].create(width, height, GL_RGBA16F) || !spring_[k].create(width, height, GL_RGBA16F)) {
                return false;
            }
            physics_.entry[k].clear();
            spring_[k].clear();
        }
        return true;
    }

    void step(GLuint mask, float dt, float warm, float inertia) {
        const int i = physics_.index;
        const float texelU = 1.0f / static_cast<float>(spring_[0].width());
        const float texelV = 1.0f / static_cast<float>(spring_[0].height());
        for (int stage = 0; stage < 2; ++stage) {
            const pipeline::RenderTarget& target = stage == 0 ? spring_[i ^ 1] : physics_.other();
            pipeline::drawPass(quad_, program_, target,
                               {{0, mask}, {1, physics_.current().texture()}, {2, spring_[i].texture()}},
                               [&](ffgl::Program& program) {
                                   program.setInt("fieldTex", 0);
                                   program.setInt("physTex", 1);
                                   program.setInt("physVTex", 2);
                                   program.setVec2("fieldTexel", texelU, texelV);
                                   program.setFloat("dt", dt);
                                   program.setFloat("warm", warm);
                                   program.setFloat("inertia", inertia);
                                   program.setFloat("stage", static_cast<float>(stage));
                               });
        }
        physics_.advance();
    }

    media::Picture physics() const {
        const pipeline::RenderTarget& t = physics_.current();
        return host::readTexture(t.texture(), t.width(), t.height());
    }

private:
    ffgl::Quad quad_;
    ffgl::Program program_;
    pipeline::TargetPair physics_;
    pipeline::RenderTarget spring_[2];
};

// Two of the built-in figures at twice the picture's size, seen through a
// window: one walks in across the left border, the other, mirrored, across
// the right one; their heads cross the top border and their legs the
// bottom one all the while.
media::Picture twoWalkers(int width, int height, double seconds) {
    const media::Picture f = media::footageFrame(2 * width, 2 * height, seconds);
    media::Picture p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float* a = f.texel(width / 2 + x, height / 2 + y);
            const float* b = f.texel(3 * width / 2 - 1 - x, height / 2 + y);
            float* c = p.texel(x, y);
            for (int k = 0; k < 4; ++k) c[k] = a[k] + (1.0f - a[3]) * b[k];
        }
    }
    return p;
}

struct Worst {
    float diff = 0, share = 0, got = 0, want = 0;
    int x = 0, y = 0;
};

// The largest difference in a channel pair (0: rg, 2: ba), as a share of
// `tolerance`; NaN counts as infinitely far.
Worst worstDifference(const media::Picture& got, const media::Picture& want, int firstChannel, float tolerance) {
    Worst worst;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const float* g = got.texel(x, y);
            const float* w = want.texel(x, y);
            for (int c = firstChannel; c < firstChannel + 2; ++c) {
                float diff = std::fabs(g[c] - w[c]);
                if (!std::isfinite(diff)) diff = INFINITY;
                if (diff > worst.diff) worst = {diff, diff / tolerance, g[c], w[c], x, y};
            }
        }
    }
    return worst;
}

// The largest magnitude in a channel pair over columns [x0, x1) of rows
// [y0, y1).
float largest(const media::Picture& p, int firstChannel, int x0, int y0, int x1, int y1) {
    float top = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float* c = p.texel(x, y);
            top = std::max({top, std::fabs(c[firstChannel]), std::fabs(c[firstChannel + 1])});
        }
    }
    return top;
}

float largest(const media::Picture& p, int firstChannel) { return largest(p, firstChannel, 0, 0, p.width, p.height); }

// Along each side's outermost texels: left, right, bottom, top.
std::array<float, 4> largestAlongSides(const media::Picture& p, int firstChannel) {
    const int w = p.width, h = p.height;
    return {largest(p, firstChannel, 0, 0, 1, h), largest(p, firstChannel, w - 1, 0, w, h),
            largest(p, firstChannel, 0, 0, w, 1), largest(p, firstChannel, 0, h - 1, w, h)};
}

// One 16-bit float step at magnitude x; none at 0.
float step16(float x) { return x > 0.0f ? ulp16(x) : 0.0f; }

TEST_F(FieldProbe, PhysicsFieldFollowsTheTwoDrawUpdate) {
    // 480 columns, so every output pixel is one field texel; a low strip, so
    // the 60 frames cost little.
    const int width = 480, height = 96;
    const ffgl::ViewportRecord viewport{0, 0, width, height};
    const auto [maskView, physicsView] = maskAndPhysicsViews(viewport, kMaskTexels, kPhysicsTexels);
    ASSERT_NE(physicsView, nullptr);

    context->makeCurrent();
    TwoDrawUpdate reference;
    ASSERT_TRUE(reference.create(width, height));

    const double frameRate = 30.0, start = 0.5;
    const int frames = 60;
    const float inertia = 1.0f;  // the parameter's default
    Worst velocity, displacement;
    float largestV = 0, largestD = 0;
    std::array<float, 4> velocityAlongSides{}, displacementAlongSides{};
    for (int frame = 0; frame < frames; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        const double t = start + frame / frameRate;
        const media::Picture input = twoWalkers(width, height, t);
        const media::Picture mask = drawFrameAt(maskView, t, input, viewport);
        const media::Picture got = drawFrameAt(physicsView, t, input, viewport);

        // As the plugin steps: the first frame after its targets are made
        // measures the default interval, the first two are warm-up frames.
        context->makeCurrent();
        const float dt = frame == 0 ? 1.0f / 60.0f : static_cast<float>(t - (start + (frame - 1) / frameRate));
        const host::Texture maskField = host::uploadPicture(mask, host::TextureFormat::RGBA16F);
        reference.step(maskField.name(), dt, frame < 2 ? 0.0f : 1.0f, inertia);
        const media::Picture want = reference.physics();

        // The two updates compute the same values in another order. Where
        // a result lies near a rounding boundary of its 16-bit texel they
        // store neighbouring values, and that step feeds the frames after:
        // the velocity's history and its neighbours' average carry it (two
        // steps at the largest velocity so far), and the spring rings with
        // it (its response to a velocity step, 3 x Inertia x step / sqrt(k),
        // k = 101 per second squared, plus a step of the displacement).
        largestV = std::max(largestV, largest(want, 0));
        largestD = std::max(largestD, largest(want, 2));
        const float vTolerance = 2.0f * step16(largestV);
        const float dTolerance = 3.0f * inertia * step16(largestV) / std::sqrt(101.0f) + step16(largestD);
        const Worst v = worstDifference(got, want, 0, vTolerance), d = worstDifference(got, want, 2, dTolerance);
        if (v.share > velocity.share) velocity = v;
        if (d.share > displacement.share) displacement = d;
        const std::array<float, 4> vSides = largestAlongSides(got, 0), dSides = largestAlongSides(got, 2);
        for (int side = 0; side < 4; ++side) {
            velocityAlongSides[side] = std::max(velocityAlongSides[side], vSides[side]);
            displacementAlongSides[side] = std::max(displacementAlongSides[side], dSides[side]);
        }
        ASSERT_LE(v.diff, vTolerance) << "velocity at (" << v.x << ", " << v.y << "): " << v.got << ", two draws "
                                      << v.want;
        ASSERT_LE(d.diff, dTolerance) << "displacement at (" << d.x << ", " << d.y << "): " << d.got
                                      << ", two draws " << d.want;
    }
    std::printf("over %d frames, largest |v| %.4f uv/s, |D| %.5f uv; largest difference of the velocity %.3g at "
                "(%d, %d), %.6g for %.6g, %.2f of its tolerance; of the displacement %.3g at (%d, %d), %.6g for "
                "%.6g, %.2f of its tolerance\n",
                frames, largestV, largestD, velocity.diff, velocity.x, velocity.y, velocity.got, velocity.want,
                velocity.share, displacement.diff, displacement.x, displacement.y, displacement.got,
                displacement.want, displacement.share);
    // The comparison is not of zeros, along any side either: each side's
    // outermost texels moved and swung in some frame.
    const char* const sides[4] = {"left", "right", "bottom", "top"};
    for (int side = 0; side < 4; ++side) {
        std::printf("%-6s side: largest |v| %.4f uv/s, |D| %.5f uv\n", sides[side], velocityAlongSides[side],
                    displacementAlongSides[side]);
        EXPECT_GT(velocityAlongSides[side], 0.2f) << sides[side];
        EXPECT_GT(displacementAlongSides[side], 0.02f) << sides[side];
    }
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
