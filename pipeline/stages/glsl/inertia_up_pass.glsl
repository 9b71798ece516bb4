#version 410 core
// The low pass of the spring displacement up the field grid, on the across
// pass's four-column texels (column_quads.glsl).
uniform sampler2D firstTex;
uniform sampler2D secondTex;
uniform float deviation;  // 0.04 of the picture height, in texels
layout( location = 0 ) out vec4 firstOut;
layout( location = 1 ) out vec4 secondOut;

#include "inertia_taps.glsl"

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    int last = textureSize( firstTex, 0 ).y - 1;
    vec4 accFirst = vec4( 0.0 ), accSecond = vec4( 0.0 );
    float wsum = 0.0;
    for( int k = -INERTIA_TAPS; k <= INERTIA_TAPS; ++k )
    {
        InertiaTap tap = inertiaTap( k, deviation );
        ivec2 q0 = ivec2( p.x, clamp( p.y + tap.n, 0, last ) );
        ivec2 q1 = ivec2( p.x, clamp( p.y + tap.n + 1, 0, last ) );
        accFirst += tap.w * mix( texelFetch( firstTex, q0, 0 ), texelFetch( firstTex, q1, 0 ), tap.f );
        accSecond += tap.w * mix( texelFetch( secondTex, q0, 0 ), texelFetch( secondTex, q1, 0 ), tap.f );
        wsum += tap.w;
    }
    firstOut = accFirst / wsum;
    secondOut = accSecond / wsum;
}
