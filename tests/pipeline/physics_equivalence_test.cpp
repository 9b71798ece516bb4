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
    float share = 0, got = 0, want = 0;
    int x = 0, y = 0, channel = 0;
};

// The largest difference per channel pair against the rounding of a 16-bit
// float of that size: `share` 1 is one unit in the last place.
Worst worstDifference(const media::Picture& got, const media::Picture& want, int firstChannel) {
    Worst worst;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const media::RGBA g = got.at(x, y), w = want.at(x, y);
            const float gv[4] = {g.r, g.g, g.b, g.a}, wv[4] = {w.r, w.g, w.b, w.a};
            for (int c = firstChannel; c < firstChannel + 2; ++c) {
                const float diff = std::fabs(gv[c] - wv[c]);
                const float share = diff == 0.0f ? 0.0f
                                    : std::isfinite(diff) ? diff / ulp16(std::max(std::fabs(gv[c]), std::fabs(wv[c])))
                                                          : INFINITY;
                if (share > worst.share) worst = {share, gv[c], wv[c], x, y, c};
            }
        }
    }
    return worst;
}

// The largest magnitude of two channels along each side: left and right
// columns, bottom and top rows.
std::array<float, 4> largestAlongSides(const media::Picture& p, int firstChannel) {
    std::array<float, 4> largest{};
    auto take = [&](int side, int x, int y) {
        const float* c = p.texel(x, y);
        largest[side] = std::max({largest[side], std::fabs(c[firstChannel]), std::fabs(c[firstChannel + 1])});
    };
    for (int y = 0; y < p.height; ++y) {
        take(0, 0, y);
        take(1, p.width - 1, y);
    }
    for (int x = 0; x < p.width; ++x) {
        take(2, x, 0);
        take(3, x, p.height - 1);
    }
    return largest;
}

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
    Worst velocity, displacement;
    std::array<float, 4> velocityAlongSides{}, displacementAlongSides{};
    for (int frame = 0; frame < frames; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        const double t = start + frame / frameRate;
        const media::Picture input = twoWalkers(width, height, t);
        const media::Picture mask = drawFrameAt(maskView, t, input, viewport);
        const media::Picture got = drawFrameAt(physicsView, t, input, viewport);

        // As the plugin steps: the first frame after its targets are made
        // measures the default interval, the first two are warm-up frames,
        // Inertia is at its default.
        context->makeCurrent();
        const float dt = frame == 0 ? 1.0f / 60.0f : static_cast<float>(t - (start + (frame - 1) / frameRate));
        const host::Texture maskField = host::uploadPicture(mask, host::TextureFormat::RGBA16F);
        reference.step(maskField.name(), dt, frame < 2 ? 0.0f : 1.0f, 1.0f);
        const media::Picture want = reference.physics();

        const Worst v = worstDifference(got, want, 0), d = worstDifference(got, want, 2);
        if (v.share > velocity.share || frame == 0) velocity = v;
        if (d.share > displacement.share || frame == 0) displacement = d;
        const std::array<float, 4> vSides = largestAlongSides(got, 0), dSides = largestAlongSides(got, 2);
        for (int side = 0; side < 4; ++side) {
            velocityAlongSides[side] = std::max(velocityAlongSides[side], vSides[side]);
            displacementAlongSides[side] = std::max(displacementAlongSides[side], dSides[side]);
        }
        // Both roundings to 16 bits agree, or land on neighbouring values.
        ASSERT_LE(v.share, 1.0f) << "velocity at (" << v.x << ", " << v.y << "): " << v.got << ", two draws " << v.want;
        ASSERT_LE(d.share, 1.0f) << "displacement at (" << d.x << ", " << d.y << "): " << d.got << ", two draws "
                                 << d.want;
    }
    std::printf("largest difference over %d frames, in units in the last place of a 16-bit float: velocity %.2f "
                "at (%d, %d), %.6g for %.6g; displacement %.2f at (%d, %d), %.6g for %.6g\n",
                frames, velocity.share, velocity.x, velocity.y, velocity.got, velocity.want, displacement.share,
                displacement.x, displacement.y, displacement.got, displacement.want);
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
