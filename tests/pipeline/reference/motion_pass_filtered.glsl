#version 410 core
// The pass as it read every tap through the filter. Kept, unchanged but for
// this comment, as the reference the texel reads must reproduce.
// Motion history on the field grid: r history, g raw motion, b luma.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

#include "luma.glsl"
#include "input_taps.glsl"

void main()
{
    // The same taps as the mask pass; luma of the premultiplied colour, so
    // transparent parts count as dark.
    float Lc = 0.0;
    for( int k = 0; k < 4; ++k )
        Lc += luma( inputTap( inputTexture, uv, fieldTexel, maxUV, k ).rgb );
    Lc *= 0.25;

    vec4 p = texture( prevTex, uv );
    float thr = 0.14 + ( 0.012 - 0.14 ) * sens;
    float raw = smoothstep( thr, 2.5 * thr + 0.02, abs( Lc - p.b ) ) * warm;

    // Spreading the history to its neighbours while it fades lets trails blur
    // out instead of sticking.
    float nb = 0.25 * ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r
                      + texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r
                      + texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r
                      + texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r );
    float hist = max( raw, ( 0.5 * p.r + 0.5 * nb ) * decay );
    fragColor = vec4( hist, raw, Lc, 1.0 );
}
