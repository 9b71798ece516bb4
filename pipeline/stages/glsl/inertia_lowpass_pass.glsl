#version 410 core
// Low pass of the spring displacement, done once per frame for large outputs
// instead of per pixel in the main program.
uniform sampler2D physTex;
uniform float aspYX;
in vec2 uv;
out vec4 fragColor;

#include "inertia_disc.glsl"

void main()
{
    vec2 acc = vec2( 0.0 );
    float wsum = 0.0;
    for( int k = 0; k < 9; ++k )
    {
        float wt = inertiaDiscWeight( k );
        acc += wt * texture( physTex, clamp( uv + inertiaDiscOffset( k, aspYX ), 0.0, 1.0 ) ).ba;
        wsum += wt;
    }
    fragColor = vec4( acc / wsum, 0.0, 1.0 );
}
