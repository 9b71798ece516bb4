// Field passes as the GPU runs them now against the passes they replace:
// taps that lie on texel centres read as texels instead of through the
// filter, and the motion history written by the mask pass from its own taps
// instead of by a pass of its own. The passes as they were are kept as
// reference programs and drawn beside the shipped ones on the same inputs,
// with the plugin's own target and pass classes, on the 480-column grid and
// on a small grid of odd size where most taps fall beyond a border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ffgl/program.h"
#include "ffgl/quad.h"
#include "ffgl/scopes.h"
#include "host/host.h"
#include "physics_reference.h"
#include "pipeline/pass.h"
#include "pipeline/render_target.h"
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
        {"mask blur, across", "blur_pass", blur_pass_filtered, {{"src", false, GL_RGBA16F}},
         {{"passIndex", 0, 0}}, {{"dir", kTexel, 0}}, GL_RGBA16F},
        {"mask blur, up", "blur_pass", blur_pass_filtered, {{"src", false, GL_RGBA16F}},
         {{"passIndex", 1, 0}}, {{"dir", 0, kTexel}}, GL_RGBA16F},
        {"mask smoothing", "mask_smooth_pass", mask_smooth_pass_filtered,
         {{"curTex", false, GL_RGBA16F}, {"prevTex", false, GL_RGBA16F}}, {{"amin", 0.3f, 0}, {"warm", 1, 0}}, {},
         GL_RGBA16F},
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

// Noise in 0..1: neighbouring texels as different as they can be, so a tap
// read from the wrong texel shows at full size.
void fillWithNoise(const pipeline::RenderTarget& t, uint32_t seed) {
    std::vector<float> data(static_cast<size_t>(t.width()) * t.height() * 4);
    for (float& v : data) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f;
    }
    glBindTexture(GL_TEXTURE_2D, t.texture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RGBA, GL_FLOAT, data.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST(FieldPassEquivalence, SameFieldsAsThePassesTheyReplace) {
    std::string error;
    auto context = host::GLContext::create(error);
    ASSERT_TRUE(context) << error;
    context->makeCurrent();
    ffgl::Quad quad;
    ASSERT_TRUE(quad.create());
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
            float worst = 0.0f;
            int wx = 0, wy = 0;
            for (int y = 0; y < grid.height; ++y) {
                for (int x = 0; x < grid.width; ++x) {
                    for (int ch = 0; ch < 4; ++ch) {
                        const float a = out[0].texel(x, y)[ch], b = out[1].texel(x, y)[ch];
                        const float step = c.target == GL_RGBA16F ? ulp16(std::max(std::fabs(a), std::fabs(b))) : 0.0f;
                        const float share = std::fabs(a - b) / (c.steps * step + 1e-4f);
                        if (!(share <= worst)) {
                            worst = share;
                            wx = x;
                            wy = y;
                        }
                    }
                }
            }
            std::printf("%-19s %3dx%-3d largest difference %.2f of its tolerance\n", c.label, grid.width, grid.height,
                        worst);
            EXPECT_LE(worst, 1.0f) << "at (" << wx << ", " << wy << ")";
        }
    }
}

}  // namespace
}  // namespace zt::pipeline_test
