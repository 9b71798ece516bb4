#version 410 core
// The low pass of the spring displacement, once per frame on the field grid,
// across the grid for four neighbouring columns at once (column_quads.glsl);
// the up pass follows. The drive reaches the springs where the body's outline
// stood in each frame, so a fast body leaves the displacement in bands as far
// apart as it moves per frame: the kernel must reach across several bands and
// sample them densely, or neighbouring rows see different bands.
uniform sampler2D physTex;  // the displacement in ba
uniform float deviation;    // 0.04 of the picture height, in texels across
layout( location = 0 ) out vec4 firstOut;
layout( location = 1 ) out vec4 secondOut;

#include "inertia_taps.glsl"

vec2 displacementAt( int x, int y, int last )
{
    return texelFetch( physTex, ivec2( clamp( x, 0, last ), y ), 0 ).ba;
}

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    int last = textureSize( physTex, 0 ).x - 1;
    vec2 acc0 = vec2( 0.0 ), acc1 = vec2( 0.0 ), acc2 = vec2( 0.0 ), acc3 = vec2( 0.0 );
    float wsum = 0.0;
    for( int k = -INERTIA_TAPS; k <= INERTIA_TAPS; ++k )
    {
        // Every column sees the tap at the same offset: between its texels
        // n and n + 1, f of the way. The four columns share the five texels
        // from the first column's n, read as texels.
        float offset = deviation * inertiaTapOffset( k );
        float n = floor( offset );
        float f = offset - n;
        float w = inertiaTapWeight( k );
        int x = 4 * p.x + int( n );
        vec2 t0 = displacementAt( x, p.y, last );
        vec2 t1 = displacementAt( x + 1, p.y, last );
        vec2 t2 = displacementAt( x + 2, p.y, last );
        vec2 t3 = displacementAt( x + 3, p.y, last );
        vec2 t4 = displacementAt( x + 4, p.y, last );
        acc0 += w * mix( t0, t1, f );
        acc1 += w * mix( t1, t2, f );
        acc2 += w * mix( t2, t3, f );
        acc3 += w * mix( t3, t4, f );
        wsum += w;
    }
    firstOut = vec4( acc0, acc1 ) / wsum;
    secondOut = vec4( acc2, acc3 ) / wsum;
}
