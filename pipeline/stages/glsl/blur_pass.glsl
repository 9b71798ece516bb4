#version 410 core
// One axis of the two-kernel mask blur: sigma 2 texels into g, sigma 12 into b.
// Every tap lies on a texel centre, so it is read as that texel (the border
// texel beyond the edge), without the cost of filtering.
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;
out vec4 fragColor;

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    ivec2 last = textureSize( src, 0 ) - 1;
    ivec2 step = ivec2( notEqual( dir, vec2( 0.0 ) ) );
    vec4 c = texelFetch( src, p, 0 );
    // The horizontal pass blurs the mask itself; the vertical pass carries
    // each blur on from the channel the horizontal pass left it in.
    bool horizontal = passIndex < 0.5;

    float smallSum = 0.0;
    float smallW = 0.0;
    for( int i = -4; i <= 4; ++i )
    {
        vec4 t = texelFetch( src, clamp( p + step * i, ivec2( 0 ), last ), 0 );
        float w = exp( -float( i * i ) / 8.0 );
        smallSum += w * ( horizontal ? t.r : t.g );
        smallW += w;
    }

    // 15 taps three texels apart reach a sigma of 12 texels cheaply.
    float largeSum = 0.0;
    float largeW = 0.0;
    for( int i = -7; i <= 7; ++i )
    {
        vec4 t = texelFetch( src, clamp( p + step * ( 3 * i ), ivec2( 0 ), last ), 0 );
        float w = exp( -float( i * i ) / 32.0 );
        largeSum += w * ( horizontal ? t.r : t.b );
        largeW += w;
    }

    fragColor = vec4( c.r, smallSum / smallW, largeSum / largeW, c.a );
}
