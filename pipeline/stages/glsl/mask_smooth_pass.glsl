#version 410 core
// The mask field of this frame: the mask and luma of the mask pass with the
// two blurs of the blur passes (column_quads.glsl), smoothed in time: small
// flicker is damped, real changes pass.
uniform sampler2D maskTex;    // mask in r, luma in a
uniform sampler2D firstTex;   // the blurs, four columns to a texel pair
uniform sampler2D secondTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
out vec4 fragColor;

#include "column_quads.glsl"

void main()
{
    ivec2 t = ivec2( gl_FragCoord.xy );
    vec4 m = texelFetch( maskTex, t, 0 );
    vec2 blurs = quadColumnAt( firstTex, secondTex, t );
    vec4 c = vec4( m.r, blurs, m.a );
    vec4 p = texelFetch( prevTex, t, 0 );
    vec4 a = clamp( amin + smoothstep( 0.06, 0.35, abs( c - p ) ), 0.0, 1.0 );
    // A selection, not a blend, so an uninitialised history cannot leak in
    // during warm-up.
    fragColor = warm > 0.5 ? p + ( c - p ) * a : c;
}
