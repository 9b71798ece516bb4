#version 410 core
// The pass as it read every tap through the filter. Kept, unchanged but for
// this comment, as the reference the texel reads must reproduce.
// One axis of the two-kernel mask blur: sigma 2 texels into g, sigma 12 into b.
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;
in vec2 uv;
out vec4 fragColor;

void main()
{
    vec4 c = texture( src, uv );
    // The horizontal pass blurs the mask itself; the vertical pass carries
    // each blur on from the channel the horizontal pass left it in.
    bool horizontal = passIndex < 0.5;

    float smallSum = 0.0;
    float smallW = 0.0;
    for( int i = -4; i <= 4; ++i )
    {
        vec4 t = texture( src, uv + dir * float( i ) );
        float w = exp( -float( i * i ) / 8.0 );
        smallSum += w * ( horizontal ? t.r : t.g );
        smallW += w;
    }

    // 15 taps three texels apart reach a sigma of 12 texels cheaply.
    float largeSum = 0.0;
    float largeW = 0.0;
    for( int i = -7; i <= 7; ++i )
    {
        vec4 t = texture( src, uv + dir * float( 3 * i ) );
        float w = exp( -float( i * i ) / 32.0 );
        largeSum += w * ( horizontal ? t.r : t.b );
        largeW += w;
    }

    fragColor = vec4( c.r, smallSum / smallW, largeSum / largeW, c.a );
}
