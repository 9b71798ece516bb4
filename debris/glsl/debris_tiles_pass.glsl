#version 410 core
// Debris tiles: for each tile of tileSize x tileSize output pixels, the
// pieces the render pass has to look at there, as a 96-bit set OR-ed
// together from the pieces' quads (debris_tiles_vertex): those alive whose
// drawing can reach a pixel of the tile, and on tiles that hold floor rows
// those whose contact shadow can fall on one of its pixels. A pixel then
// shades only its tile's pieces instead of sweeping all 96.
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform vec2 outSize;
uniform float tileSize;
flat in int piece;
flat in int kind;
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
    vec2 ctr = vec2( aspect * 0.5, 0.5 );

    vec4 S0 = pieceRow( s0Tex, piece );
    vec4 S2 = pieceRow( s2Tex, piece );
    float life = pieceLife( pieceRow( s1Tex, piece ) );
    Reach r = reachOf( S0, S2, pieceRow( s3Tex, piece ), ctr, ctr );
    bool marks;
    if( kind == 0 )
    {
        // Nearest point of the tile to the piece's centre. Written so that a
        // non-finite piece is never taken.
        vec2 d = clamp( r.cp, pLo, pHi ) - r.cp;
        marks = life > 0.0 && dot( d, d ) <= r.ext * r.ext * 1.0001 + 1e-9 && shapeMayReach( r, life, pieceVariety( S2 ), pLo, pHi );
    }
    else
    {
        // Nearest point of the tile to the shadow's centre, in the shadow's
        // own metric.
        vec2 c = vec2( r.cp.x, SHADOW_FLOOR );
        vec2 d = shadowOffset( clamp( c, pLo, pHi ), r.cp.x );
        marks = lo.y - 1e-5 < SHADOW_ROWS && casts( S0, life )
             && dot( d, d ) <= SHADOW_REACH * shadowSpread( r.sz0 ) * 1.0001 + 1e-9;
    }
    if( !marks )
        discard;
    uint bit = 1u << uint( piece % 32 );
    int word = piece / 32;
    tileBits = uvec4( word == 0 ? bit : 0u, word == 1 ? bit : 0u, word == 2 ? bit : 0u, 0u );
}
