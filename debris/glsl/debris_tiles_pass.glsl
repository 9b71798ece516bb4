#version 410 core
// Debris tiles: for each tile of tileSize x tileSize output pixels, the
// pieces the render pass has to look at there, as a 96-bit set: those alive
// whose drawing can reach a pixel of the tile, and on tiles that hold floor
// rows every piece whose contact shadow may fall on them. A pixel then
// shades only its tile's pieces instead of sweeping all 96.
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform vec2 outSize;
uniform float tileSize;
out uvec4 tileBits;

#include "debris_piece.glsl"
#include "debris_reach.glsl"

void main()
{
    // The centres of the tile's first and last pixels, in uv and in the
    // aspect space the reach is measured in; widened by a hair so rounding
    // never drops a piece a pixel would take.
    vec2 t = floor( gl_FragCoord.xy );
    vec2 lo = ( t * tileSize + 0.5 ) / outSize;
    vec2 hi = ( min( ( t + 1.0 ) * tileSize, outSize ) - 0.5 ) / outSize;
    vec2 pLo = vec2( lo.x * aspect, lo.y ) - 1e-5;
    vec2 pHi = vec2( hi.x * aspect, hi.y ) + 1e-5;
    bool floorRows = lo.y - 1e-5 < 0.08;
    vec2 ctr = vec2( aspect * 0.5, 0.5 );

    uint bits[3] = uint[3]( 0u, 0u, 0u );
    for( int idx = 0; idx < 96; ++idx )
    {
        vec4 S0 = pieceRow( s0Tex, idx );
        float life = pieceLife( pieceRow( s1Tex, idx ) );
        Reach r = reachOf( S0, pieceRow( s2Tex, idx ), pieceRow( s3Tex, idx ), ctr, ctr );
        // Nearest point of the tile to the piece's centre.
        vec2 d = clamp( r.cp, pLo, pHi ) - r.cp;
        // Written so that a non-finite piece is never taken.
        bool near = life > 0.0 && dot( d, d ) <= r.ext * r.ext * 1.0001 + 1e-9;
        bool shades = floorRows && piecePos( S0 ).y - 0.03 < 0.2 && life >= 0.001;
        if( near || shades )
            bits[idx / 32] |= 1u << uint( idx % 32 );
    }
    tileBits = uvec4( bits[0], bits[1], bits[2], 0u );
}
