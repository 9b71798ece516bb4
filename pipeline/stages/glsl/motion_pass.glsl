#version 410 core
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

    // The history's reads lie on texel centres: read as texels, the border
    // texel standing in beyond the edge.
    ivec2 t = ivec2( gl_FragCoord.xy );
    ivec2 last = textureSize( prevTex, 0 ) - 1;
    vec4 p = texelFetch( prevTex, t, 0 );
    float thr = 0.14 + ( 0.012 - 0.14 ) * sens;
    float raw = smoothstep( thr, 2.5 * thr + 0.02, abs( Lc - p.b ) ) * warm;

    // Spreading the history to its neighbours while it fades lets trails blur
    // out instead of sticking.
    float nb = 0.25 * ( texelFetch( prevTex, min( t + ivec2( 1, 0 ), last ), 0 ).r
                      + texelFetch( prevTex, max( t - ivec2( 1, 0 ), ivec2( 0 ) ), 0 ).r
                      + texelFetch( prevTex, min( t + ivec2( 0, 1 ), last ), 0 ).r
                      + texelFetch( prevTex, max( t - ivec2( 0, 1 ), ivec2( 0 ) ), 0 ).r );
    float hist = max( raw, ( 0.5 * p.r + 0.5 * nb ) * decay );
    fragColor = vec4( hist, raw, Lc, 1.0 );
}
