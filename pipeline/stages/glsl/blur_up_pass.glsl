#version 410 core
// The mask blur up the field grid, on the across pass's four-column texels
// (column_quads.glsl): each column's small blur carried on with sigma 2
// texels, its large one with sigma 12. Taps on texel centres, read as texels.
uniform sampler2D firstTex;
uniform sampler2D secondTex;
layout( location = 0 ) out vec4 firstOut;
layout( location = 1 ) out vec4 secondOut;

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    int last = textureSize( firstTex, 0 ).y - 1;

    // Both blurs over every channel; each column keeps its own (small in r
    // and b, large in g and a).
    vec4 smallFirst = vec4( 0.0 ), smallSecond = vec4( 0.0 );
    float smallW = 0.0;
    for( int i = -4; i <= 4; ++i )
    {
        float w = exp( -float( i * i ) / 8.0 );
        ivec2 q = ivec2( p.x, clamp( p.y + i, 0, last ) );
        smallFirst += w * texelFetch( firstTex, q, 0 );
        smallSecond += w * texelFetch( secondTex, q, 0 );
        smallW += w;
    }

    vec4 largeFirst = vec4( 0.0 ), largeSecond = vec4( 0.0 );
    float largeW = 0.0;
    for( int i = -7; i <= 7; ++i )
    {
        float w = exp( -float( i * i ) / 32.0 );
        ivec2 q = ivec2( p.x, clamp( p.y + 3 * i, 0, last ) );
        largeFirst += w * texelFetch( firstTex, q, 0 );
        largeSecond += w * texelFetch( secondTex, q, 0 );
        largeW += w;
    }

    vec4 sf = smallFirst / smallW, ss = smallSecond / smallW;
    vec4 lf = largeFirst / largeW, ls = largeSecond / largeW;
    firstOut = vec4( sf.r, lf.g, sf.b, lf.a );
    secondOut = vec4( ss.r, ls.g, ss.b, ls.a );
}
