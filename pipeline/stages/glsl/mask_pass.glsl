#version 410 core
// Mask and premultiplied luma of the frame input on the field grid; from the
// same four taps, the motion history (r history, g raw motion, b luma) into
// the second target, where the effect has the framework's motion (without it
// nothing is attached there and that output goes nowhere).
uniform sampler2D inputTexture;
uniform sampler2D prevTex;  // the motion history's current entry
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
uniform float sens;
uniform float decay;
uniform float warm;
in vec2 uv;
layout( location = 0 ) out vec4 fragColor;
layout( location = 1 ) out vec4 motionOut;

#include "luma.glsl"
#include "input_taps.glsl"

void main()
{
    int mode = int( maskMode + 0.5 );
    float maskSum = 0.0;
    float lumaSum = 0.0;
    float Lc = 0.0;
    for( int k = 0; k < 4; ++k )
    {
        vec4 c = inputTap( inputTexture, uv, fieldTexel, maxUV, k );
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
        float y = luma( s );
        float m;
        if( mode == 1 )
            m = c.a >= 1e-4 ? smoothstep( lumaKey - 0.04, lumaKey + 0.04, y ) : 0.0;
        else if( mode == 2 )
            m = 1.0;
        else
            m = c.a;
        maskSum += m;
        lumaSum += y * c.a;
        // Luma of the premultiplied colour, so transparent parts count as
        // dark in the motion.
        Lc += luma( c.rgb );
    }
    fragColor = vec4( maskSum * 0.25, 0.0, 0.0, lumaSum * 0.25 );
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
    motionOut = vec4( hist, raw, Lc, 1.0 );
}
