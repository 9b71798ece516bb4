#version 410 core
// The effect's picture into the output where no piece can reach, when the
// canvas cannot simply be copied there (another size, a multisampled
// output): what the render pass gives a pixel whose tile lists nothing.
uniform sampler2D fxTex;
in vec2 uv;
out vec4 fragColor;

#include "explicit_lod.glsl"
#include "valid_pm.glsl"

void main() { fragColor = validPM( at( fxTex, uv ) ); }
