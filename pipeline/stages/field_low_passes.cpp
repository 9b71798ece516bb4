/*
 * Runs two separable blurs over the field grid, packing four columns into each texel pair. Both go
 * the same way: the across pass writes scratch[0], the up pass reads that and writes scratch[1],
 * and a last pass unpacks scratch[1] into the caller's field. The scratch belongs to the caller
 * and holds nothing between draws, so the two can share it as long as they run one after the
 * other.
 */
#include "pipeline/stages/field_low_passes.h"

#include "pipeline/pass.h"
#include "shaders/library.h"
#include "stages_glsl.h"

namespace zt::stages {

namespace {

// The inertia pre-pass's fragment text keeps its constant's own name; the up
// and layout passes complete it.
const char* const kInertiaFS = glsl::inertia_across_pass;

// Matches the texture order both up passes and the layout pass use: the pair's first target on
// unit 0, its second on unit 1.
void setQuadInputs(ffgl::Program& program) {
    program.setInt("firstTex", 0);
    program.setInt("secondTex", 1);
}

}  // namespace

// Adding 3 rounds the division up, so 130 columns get 33 texels and the last is partly used. The
// combined target is made last because it is built from the other two.
bool ColumnQuads::recreate(const pipeline::FieldGrid& grid) {
    const int width = (grid.columns + 3) / 4;
    return first.recreate(width, grid.rows, GL_RGBA16F) && second.recreate(width, grid.rows, GL_RGBA16F) &&
           both.recreate(first, second);
}

void ColumnQuads::release() {
    both.release();
    first.release();
    second.release();
}

bool MaskBlurs::init() {
    const char* vertex = shaders::passthroughVertex();
    return across_.compile(vertex, glsl::blur_across_pass) && up_.compile(vertex, glsl::blur_up_pass) &&
           smooth_.compile(vertex, glsl::mask_smooth_pass);
}

void MaskBlurs::release() {
    across_.release();
    up_.release();
    smooth_.release();
}

// The raw mask is read twice, by the across pass and again by the last pass, so it must not be one
// of the scratch targets.
void MaskBlurs::draw(const ffgl::Quad& quad, LowPassScratch& scratch, GLuint raw, GLuint previous,
                     const pipeline::RenderTarget& field, float amin, float warm) {
    pipeline::drawPass(quad, across_, scratch[0].both, {{0, raw}}, [](ffgl::Program& p) { p.setInt("src", 0); });
    pipeline::drawPass(quad, up_, scratch[1].both, {{0, scratch[0].first.texture()}, {1, scratch[0].second.texture()}},
                       setQuadInputs);
    // `previous` is sampled while `field` is written, so they must be different textures; the
    // caller passes the two entries of a pair.
    pipeline::drawPass(quad, smooth_, field,
                       {{0, raw}, {1, scratch[1].first.texture()}, {2, scratch[1].second.texture()}, {3, previous}},
                       [&](ffgl::Program& p) {
                           p.setInt("maskTex", 0);
                           p.setInt("firstTex", 1);
                           p.setInt("secondTex", 2);
                           p.setInt("prevTex", 3);
                           p.setFloat("amin", amin);
                           p.setFloat("warm", warm);
                       });
}

bool InertiaLowPass::init() {
    const char* vertex = shaders::passthroughVertex();
    return across_.compile(vertex, kInertiaFS) && up_.compile(vertex, glsl::inertia_up_pass) &&
           layout_.compile(vertex, glsl::inertia_field_pass);
}

void InertiaLowPass::release() {
    across_.release();
    up_.release();
    layout_.release();
}

// Only the across deviation depends on the grid and the aspect, as it is counted in texels while
// the up pass works in uv.
void InertiaLowPass::draw(const ffgl::Quad& quad, LowPassScratch& scratch, GLuint physics,
                          const pipeline::RenderTarget& field, const pipeline::FieldGrid& grid, float aspectYX) {
    // Across, the deviation in texels: the grid's columns span the picture's
    // width. Up, in uv: the picture's height is 1.
    const float sigma = 0.04f;
    pipeline::drawPass(quad, across_, scratch[0].both, {{0, physics}}, [&](ffgl::Program& p) {
        p.setInt("physTex", 0);
        // For 128 columns on a 1920 x 1080 picture, aspectYX is 0.5625 and the deviation is 0.04 *
        // 0.5625 * 128 = 2.88 texels.
        p.setFloat("deviation", sigma * aspectYX * static_cast<float>(grid.columns));
    });
    pipeline::drawPass(quad, up_, scratch[1].both, {{0, scratch[0].first.texture()}, {1, scratch[0].second.texture()}},
                       [&](ffgl::Program& p) {
                           setQuadInputs(p);
                           p.setFloat("deviation", sigma);
                       });
    pipeline::drawPass(quad, layout_, field, {{0, scratch[1].first.texture()}, {1, scratch[1].second.texture()}},
                       setQuadInputs);
}

}  // namespace zt::stages
