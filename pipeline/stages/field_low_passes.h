// The field stage's separable low passes: the mask blurs (with the temporal
// smoothing that completes the mask field) and the inertia low pass. Each
// draws across the grid, then up it, four grid columns at a time into a
// texel pair (column_quads.glsl), so neighbouring columns share their taps;
// a last pass lays the result out one column per texel.
#pragma once

#include "ffgl/program.h"
#include "ffgl/quad.h"
#include "pipeline/field_grid.h"
#include "pipeline/render_target.h"

namespace zt::stages {

// Two values per grid column, four columns to a texel pair, in two targets a
// quarter of the grid wide (rounded up).
struct ColumnQuads {
    pipeline::RenderTarget first;
    pipeline::RenderTarget second;
    pipeline::TwoTargets both;

    bool recreate(const pipeline::FieldGrid& grid);
    void release();
    bool exists() const { return both.exists(); }
};

// Scratch the passes share within a frame: the across pass writes the first,
// the up pass the second.
using LowPassScratch = ColumnQuads[2];

class MaskBlurs {
public:
    bool init();
    void release();

    // `raw`: the mask pass's output (mask r, luma a); `previous`: the mask
    // field's last entry. Writes the new entry into `field`: the mask, the
    // mask blurred with sigma 2 and 12 texels, the luma, each stepped towards
    // by at least `amin` of the change (1 takes the change whole), or taken
    // as it is while `warm` is 0.
    void draw(const ffgl::Quad& quad, LowPassScratch& scratch, GLuint raw, GLuint previous,
              const pipeline::RenderTarget& field, float amin, float warm);

private:
    ffgl::Program across_;
    ffgl::Program up_;
    ffgl::Program smooth_;
};

class InertiaLowPass {
public:
    bool init();
    void release();

    // The spring displacement of `physics` (ba) low-passed with a Gaussian
    // of 0.04 of the picture height, round on a picture `aspectYX` times as
    // tall as wide, into `field` (rg).
    void draw(const ffgl::Quad& quad, LowPassScratch& scratch, GLuint physics, const pipeline::RenderTarget& field,
              const pipeline::FieldGrid& grid, float aspectYX);

private:
    ffgl::Program across_;
    ffgl::Program up_;
    ffgl::Program layout_;
};

}  // namespace zt::stages
