#version 410 core
// The pass as it drew one column per texel, each tap a filtered read. Kept,
// unchanged but for this comment, as the reference the four-column passes
// must reproduce.
// One axis of the low pass of the spring displacement, once per frame on the
// field grid: horizontal from the physics entry, then vertical from the
// first pass. The drive reaches the springs where the body's outline stood
// in each frame, so a fast body leaves the displacement in bands as far
// apart as it moves per frame: the kernel must reach across several bands
// and sample them densely, or neighbouring rows see different bands.
uniform sampler2D physTex;
uniform vec2 axis;          // the picture height along this pass's axis, in uv
uniform float fromPhysics;  // 1: displacement in ba; 0: first pass's result in rg
in vec2 uv;
out vec4 fragColor;

void main()
{
    // Gaussian, standard deviation 0.04 of the picture height (round on
    // screen), 25 taps out to 2.5 deviations.
    const float sigma = 0.04;
    vec2 acc = vec2( 0.0 );
    float wsum = 0.0;
    for( int k = -12; k <= 12; ++k )
    {
        float x = float( k ) / 4.8;
        float w = exp( -0.5 * x * x );
        vec4 t = texture( physTex, uv + axis * ( sigma * x ) );
        acc += w * ( fromPhysics > 0.5 ? t.ba : t.rg );
        wsum += w;
    }
    fragColor = vec4( acc / wsum, 0.0, 1.0 );
}
