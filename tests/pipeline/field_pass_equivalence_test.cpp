// Field passes as the GPU runs them now against the passes they replace:
// taps that lie on texel centres read as texels instead of through the
// filter, the motion history written by the mask pass from its own taps
// instead of by a pass of its own, and the separable low passes drawn four
// grid columns at a time. The passes as they were are kept as reference
// programs and drawn beside the shipped ones on the same inputs, with the
// plugin's own target and pass classes, on the 480-column grid and on small
// grids of odd size where most taps fall beyond a border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/program.h"
#include "ffgl/quad.h"
#include "ffgl/scopes.h"
#include "host/host.h"
#include "physics_reference.h"
#include "pipeline/pass.h"
#include "pipeline/render_target.h"
#include "pipeline/stages/field_low_passes.h"
#include "pipeline/stages/programs.h"
#include "reference_glsl.h"
#include "shaders/library.h"

namespace zt::pipeline_test {
namespace {

using physics_reference::ulp16;

const char* shipped(const std::string& name) {
    for (const auto& [pass, text] : stages::passPrograms()) {
        if (name == pass) return text;
    }
    return nullptr;
}

struct Input {
    const char* uniform;
    bool inputSized;  // the host's picture rather than the field grid
    GLenum format;
};

struct Uniform {
    const char* name;
    float x, y;  // y is ignored for a float; NaN in x: the field texel
};

struct PassCase {
    const char* label;
    const char* pass;
    const char* reference;
    std::vector<Input> inputs;
    std::vector<Uniform> floats;
    std::vector<Uniform> vec2s;
    GLenum target;
    // 16-bit steps the two may differ by (below).
    float steps = 1.0f;
    // The shipped pass's output compared: 1 for its second target.
    int output = 0;
};

constexpr float kTexel = NAN;

std::vector<PassCase> cases() {
    using namespace glsl;
    return {
        {"mask", "mask_pass", mask_pass_alone, {{"inputTexture", true, GL_RGBA8}, {"prevTex", false, GL_RGBA16F}},
         {{"maskMode", 0, 0}}, {{"maxUV", 0.9f, 0.8f}, {"fieldTexel", kTexel, kTexel}}, GL_RGBA16F},
        {"luma-keyed mask", "mask_pass", mask_pass_alone,
         {{"inputTexture", true, GL_RGBA8}, {"prevTex", false, GL_RGBA16F}}, {{"maskMode", 1, 0}, {"lumaKey", 0.4f, 0}},
         {{"maxUV", 1, 1}, {"fieldTexel", kTexel, kTexel}}, GL_RGBA16F},
        {"motion", "mask_pass", motion_pass_filtered, {{"inputTexture", true, GL_RGBA8}, {"prevTex", false, GL_RGBA16F}},
         {{"sens", 0.6f, 0}, {"decay", 0.9f, 0}, {"warm", 1, 0}}, {{"maxUV", 0.9f, 0.8f}, {"fieldTexel", kTexel, kTexel}},
         GL_RGBA16F, 2.0f, 1},
        {"signal differences", "signal_differences_pass", signal_differences_pass_filtered,
         {{"fieldTex", false, GL_RGBA16F}, {"physVTex", false, GL_RGBA16F}}, {}, {{"fieldTexel", kTexel, kTexel}},
         GL_RGBA32F},
    };
}

// Noise in 0..1 (or -scale..scale): neighbouring texels as different as they
// can be, so a tap read from the wrong texel shows at full size.
void fillWithNoise(const pipeline::RenderTarget& t, uint32_t seed, float scale = 0.0f) {
    std::vector<float> data(static_cast<size_t>(t.width()) * t.height() * 4);
    for (float& v : data) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f;
        if (scale > 0.0f) v = (2.0f * v - 1.0f) * scale;
    }
    glBindTexture(GL_TEXTURE_2D, t.texture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RGBA, GL_FLOAT, data.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

struct Share {
    float share = 0.0f;
    int x = 0, y = 0;
};

// The largest difference of two pictures as a share of `steps` 16-bit steps
// of the larger value (16-bit targets) and `slack`.
Share largestShare(const media::Picture& a, const media::Picture& b, float steps, bool half, float slack = 1e-4f) {
    Share worst;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            for (int ch = 0; ch < 4; ++ch) {
                const float u = a.texel(x, y)[ch], v = b.texel(x, y)[ch];
                const float step = half ? ulp16(std::max(std::fabs(u), std::fabs(v))) : 0.0f;
                const float share = std::fabs(u - v) / (steps * step + slack);
                if (!(share <= worst.share)) worst = {share, x, y};
            }
        }
    }
    return worst;
}

// A context of its own, and the quad every pass draws.
class FieldPassEquivalence : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context = host::GLContext::create(error);
        ASSERT_TRUE(context) << error;
        context->makeCurrent();
        ASSERT_TRUE(quad.create());
    }

    std::unique_ptr<host::GLContext> context;
    ffgl::Quad quad;
};

TEST_F(FieldPassEquivalence, SameFieldsAsThePassesTheyReplace) {
    struct Grid {
        int width, height;
    };
    for (const Grid grid : {Grid{480, 270}, Grid{37, 19}}) {
        for (const PassCase& c : cases()) {
            SCOPED_TRACE(::testing::Message() << c.label << " on a " << grid.width << "x" << grid.height << " grid");
            ffgl::Program now, before;
            ASSERT_TRUE(now.compile(shaders::passthroughVertex(), shipped(c.pass)));
            ASSERT_TRUE(before.compile(shaders::passthroughVertex(), c.reference));
            std::vector<pipeline::RenderTarget> inputs(c.inputs.size());
            for (size_t k = 0; k < inputs.size(); ++k) {
                const bool big = c.inputs[k].inputSized;
                ASSERT_TRUE(inputs[k].create(big ? 4 * grid.width + 3 : grid.width, big ? 4 * grid.height + 1 : grid.height,
                                             c.inputs[k].format));
                fillWithNoise(inputs[k], 17u + static_cast<uint32_t>(k));
            }
            const float texel[2] = {1.0f / static_cast<float>(grid.width), 1.0f / static_cast<float>(grid.height)};
            media::Picture out[2];
            for (int which = 0; which < 2; ++which) {
                ffgl::Program& program = which == 0 ? now : before;
                // The shipped pass may write a second target; the reference
                // writes one.
                pipeline::RenderTarget target[2];
                pipeline::TwoTargets both;
                ASSERT_TRUE(target[0].create(grid.width, grid.height, c.target));
                ASSERT_TRUE(target[1].create(grid.width, grid.height, c.target));
                ASSERT_TRUE(both.create(target[0], target[1]));
                auto set = [&](ffgl::Program& p) {
                    for (size_t k = 0; k < c.inputs.size(); ++k) p.setInt(c.inputs[k].uniform, static_cast<GLint>(k));
                    for (const Uniform& f : c.floats) p.setFloat(f.name, f.x);
                    for (const Uniform& v : c.vec2s) {
                        p.setVec2(v.name, std::isnan(v.x) ? texel[0] : v.x, std::isnan(v.y) ? texel[1] : v.y);
                    }
                };
                ffgl::ScopedTextures bound;
                for (size_t k = 0; k < inputs.size(); ++k) bound.bind(static_cast<GLuint>(k), inputs[k].texture());
                if (which == 0) {
                    pipeline::drawPass(quad, program, both, {}, set);
                } else {
                    pipeline::drawPass(quad, program, target[0], {}, set);
                }
                const pipeline::RenderTarget& result = target[which == 0 ? c.output : 0];
                out[which] = host::readTexture(result.texture(), grid.width, grid.height);
            }
            // The filtered reads landed a few 1e-5 of a texel off the centres
            // (the interpolated coordinate's rounding), so they mixed in that
            // much of a neighbour; stored as 16-bit floats the two can then
            // fall either side of a rounding boundary: one step apart. The
            // raw motion is a smoothstep of the history's luma 13 times
            // steeper than its input at this sensitivity, which can make
            // the off-centre read's share worth another step.
            const Share worst = largestShare(out[0], out[1], c.steps, c.target == GL_RGBA16F);
            std::printf("%-19s %3dx%-3d largest difference %.2f of its tolerance\n", c.label, grid.width, grid.height,
                        worst.share);
            EXPECT_LE(worst.share, 1.0f) << "at (" << worst.x << ", " << worst.y << ")";
        }
    }
}

// The mask field's blurs and smoothing, and the inertia low pass, as the
// stage draws them four columns at a time, against the reference passes
// drawn one axis after the other through a full-size scratch target.
TEST_F(FieldPassEquivalence, SameLowPassesAsThePassesTheyReplace) {
    stages::MaskBlurs blurs;
    stages::InertiaLowPass inertia;
    ffgl::Program blur, smooth, lowPass;
    ASSERT_TRUE(blurs.init());
    ASSERT_TRUE(inertia.init());
    ASSERT_TRUE(blur.compile(shaders::passthroughVertex(), glsl::blur_pass_filtered));
    ASSERT_TRUE(smooth.compile(shaders::passthroughVertex(), glsl::mask_smooth_pass_filtered));
    ASSERT_TRUE(lowPass.compile(shaders::passthroughVertex(), glsl::inertia_lowpass_filtered));
    // A landscape and a portrait picture's grid, and one of odd size whose
    // last texel pair holds columns beyond the grid.
    struct Grid {
        int width, height;
        float aspectYX;  // the picture's height over its width
    };
    for (const Grid grid : {Grid{480, 270, 1080.0f / 1920.0f}, Grid{480, 853, 1920.0f / 1080.0f}, Grid{37, 19, 0.5f}}) {
        SCOPED_TRACE(::testing::Message() << grid.width << "x" << grid.height << " grid");
        pipeline::FieldGrid fieldGrid;
        fieldGrid.columns = grid.width;
        fieldGrid.rows = grid.height;
        const float texel[2] = {1.0f / static_cast<float>(grid.width), 1.0f / static_cast<float>(grid.height)};
        pipeline::RenderTarget raw, previous, physics;
        for (pipeline::RenderTarget* t : {&raw, &previous, &physics}) {
            ASSERT_TRUE(t->create(grid.width, grid.height, GL_RGBA16F));
        }
        fillWithNoise(raw, 5u);
        fillWithNoise(previous, 6u);
        fillWithNoise(physics, 7u, 0.08f);  // the displacement's range, in uv
        stages::LowPassScratch scratch;
        ASSERT_TRUE(scratch[0].recreate(fieldGrid) && scratch[1].recreate(fieldGrid));
        // Shipped: the blurs alone (without warm-up the field is the blurs as
        // they are), the smoothed field, the low pass. Reference: the same,
        // through a full-size target for the across pass.
        pipeline::RenderTarget blursNow, fieldNow, lowNow, blursBefore, fieldBefore, lowBefore, across;
        for (pipeline::RenderTarget* t :
             {&blursNow, &fieldNow, &lowNow, &blursBefore, &fieldBefore, &lowBefore, &across}) {
            ASSERT_TRUE(t->create(grid.width, grid.height, GL_RGBA16F));
        }
        const float amin = 0.3f;
        blurs.draw(quad, scratch, raw.texture(), previous.texture(), blursNow, amin, 0.0f);
        blurs.draw(quad, scratch, raw.texture(), previous.texture(), fieldNow, amin, 1.0f);
        inertia.draw(quad, scratch, physics.texture(), lowNow, fieldGrid, grid.aspectYX);

        for (int axis = 0; axis < 2; ++axis) {
            pipeline::drawPass(quad, blur, axis == 0 ? across : blursBefore,
                               {{0, axis == 0 ? raw.texture() : across.texture()}}, [&](ffgl::Program& p) {
                                   p.setInt("src", 0);
                                   p.setVec2("dir", axis == 0 ? texel[0] : 0.0f, axis == 0 ? 0.0f : texel[1]);
                                   p.setFloat("passIndex", static_cast<float>(axis));
                               });
        }
        pipeline::drawPass(quad, smooth, fieldBefore, {{0, blursBefore.texture()}, {1, previous.texture()}},
                           [&](ffgl::Program& p) {
                               p.setInt("curTex", 0);
                               p.setInt("prevTex", 1);
                               p.setFloat("amin", amin);
                               p.setFloat("warm", 1.0f);
                           });
        for (int axis = 0; axis < 2; ++axis) {
            pipeline::drawPass(quad, lowPass, axis == 0 ? across : lowBefore,
                               {{0, axis == 0 ? physics.texture() : across.texture()}}, [&](ffgl::Program& p) {
                                   p.setInt("physTex", 0);
                                   p.setVec2("axis", axis == 0 ? grid.aspectYX : 0.0f, axis == 0 ? 0.0f : 1.0f);
                                   p.setFloat("fromPhysics", axis == 0 ? 1.0f : 0.0f);
                               });
        }

        const media::Picture blurredBefore = host::readTexture(blursBefore.texture(), grid.width, grid.height);
        const media::Picture blurredNow = host::readTexture(blursNow.texture(), grid.width, grid.height);
        // The reference reads every tap through the filter, a few 1e-5 of a
        // texel off the centre (see above), and stores each axis: on noise up
        // to 1e-4 and a rounding step per pass, where a read of the texels
        // gives the values themselves.
        const float blurSteps = 2.0f, blurSlack = 2e-4f;
        const Share blurs = largestShare(blurredNow, blurredBefore, blurSteps, true, blurSlack);
        std::printf("mask blurs          %3dx%-3d largest difference %.2f of its tolerance\n", grid.width, grid.height,
                    blurs.share);
        EXPECT_LE(blurs.share, 1.0f) << "mask blurs at (" << blurs.x << ", " << blurs.y << ")";

        // The smoothing steps by p + (c - p) a with a = amin + smoothstep(0.06,
        // 0.35, |c - p|): a blurred value c that differs moves the result by
        // up to 1 + 0.35 * 1.5 / 0.29 = 2.8 times as much, which then rounds
        // to its own step.
        const media::Picture smoothedNow = host::readTexture(fieldNow.texture(), grid.width, grid.height);
        const media::Picture smoothedBefore = host::readTexture(fieldBefore.texture(), grid.width, grid.height);
        Share smoothing;
        for (int y = 0; y < grid.height; ++y) {
            for (int x = 0; x < grid.width; ++x) {
                for (int ch = 0; ch < 4; ++ch) {
                    const float u = smoothedNow.texel(x, y)[ch], v = smoothedBefore.texel(x, y)[ch];
                    const float c = blurredBefore.texel(x, y)[ch];
                    const float tolerance = 2.8f * (blurSteps * ulp16(std::fabs(c)) + blurSlack) +
                                            ulp16(std::max(std::fabs(u), std::fabs(v)));
                    const float share = std::fabs(u - v) / tolerance;
                    if (!(share <= smoothing.share)) smoothing = {share, x, y};
                }
            }
        }
        std::printf("mask smoothing      %3dx%-3d largest difference %.2f of its tolerance\n", grid.width, grid.height,
                    smoothing.share);
        EXPECT_LE(smoothing.share, 1.0f) << "mask smoothing at (" << smoothing.x << ", " << smoothing.y << ")";

        const Share low = largestShare(host::readTexture(lowNow.texture(), grid.width, grid.height),
                                       host::readTexture(lowBefore.texture(), grid.width, grid.height), 1.0f, true);
        std::printf("inertia low pass    %3dx%-3d largest difference %.2f of its tolerance\n", grid.width, grid.height,
                    low.share);
        EXPECT_LE(low.share, 1.0f) << "inertia low pass at (" << low.x << ", " << low.y << ")";
    }
}

}  // namespace
}  // namespace zt::pipeline_test
