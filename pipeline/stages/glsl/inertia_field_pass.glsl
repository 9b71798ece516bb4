#version 410 core
// The low-passed displacement laid out as the inertia field: one texel per
// column, rg, from the up pass's four-column texels (column_quads.glsl).
uniform sampler2D firstTex;
uniform sampler2D secondTex;
out vec4 fragColor;

#include "column_quads.glsl"

void main()
{
    ivec2 t = ivec2( gl_FragCoord.xy );
    vec2 d = quadColumnAt( firstTex, secondTex, t );
    fragColor = vec4( d, 0.0, 1.0 );
}
