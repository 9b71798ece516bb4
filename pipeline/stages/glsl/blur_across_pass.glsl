#version 410 core
// The mask blur across the field grid, sigma 2 texels and sigma 12, for four
// neighbouring columns at once (column_quads.glsl): each column's small blur
// then its large one. Every tap lies on a texel centre, so it is read as that
// texel (the border texel beyond the edge), without the cost of filtering.
uniform sampler2D src;  // the mask in r
layout( location = 0 ) out vec4 firstOut;
layout( location = 1 ) out vec4 secondOut;

float maskAt( int x, int y, int last )
{
    return texelFetch( src, ivec2( clamp( x, 0, last ), y ), 0 ).r;
}

// Columns x .. x+3 of the row.
vec4 masksAt( int x, int y, int last )
{
    return vec4( maskAt( x, y, last ), maskAt( x + 1, y, last ), maskAt( x + 2, y, last ), maskAt( x + 3, y, last ) );
}

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    int x = 4 * p.x;
    int last = textureSize( src, 0 ).x - 1;

    vec4 smallSum = vec4( 0.0 );
    float smallW = 0.0;
    for( int i = -4; i <= 4; ++i )
    {
        float w = exp( -float( i * i ) / 8.0 );
        smallSum += w * masksAt( x + i, p.y, last );
        smallW += w;
    }

    // 15 taps three texels apart reach a sigma of 12 texels cheaply.
    vec4 largeSum = vec4( 0.0 );
    float largeW = 0.0;
    for( int i = -7; i <= 7; ++i )
    {
        float w = exp( -float( i * i ) / 32.0 );
        largeSum += w * masksAt( x + 3 * i, p.y, last );
        largeW += w;
    }

    vec4 s = smallSum / smallW;
    vec4 l = largeSum / largeW;
    firstOut = vec4( s.x, l.x, s.y, l.y );
    secondOut = vec4( s.z, l.z, s.w, l.w );
}
