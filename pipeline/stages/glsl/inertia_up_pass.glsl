#version 410 core
// The low pass of the spring displacement up the field grid, on the across
// pass's four-column texels (column_quads.glsl). The taps fall between rows:
// one linear read of each target mixes the two rows for all four columns.
uniform sampler2D firstTex;
uniform sampler2D secondTex;
uniform float deviation;  // 0.04 of the picture height, in uv
in vec2 uv;
layout( location = 0 ) out vec4 firstOut;
layout( location = 1 ) out vec4 secondOut;

#include "inertia_taps.glsl"

void main()
{
    vec4 accFirst = vec4( 0.0 ), accSecond = vec4( 0.0 );
    float wsum = 0.0;
    for( int k = -INERTIA_TAPS; k <= INERTIA_TAPS; ++k )
    {
        float w = inertiaTapWeight( k );
        vec2 q = uv + vec2( 0.0, 1.0 ) * ( deviation * inertiaTapOffset( k ) );
        accFirst += w * texture( firstTex, q );
        accSecond += w * texture( secondTex, q );
        wsum += w;
    }
    firstOut = accFirst / wsum;
    secondOut = accSecond / wsum;
}
