#version 410 core
// Debris tiles: two quads per piece over the tiles of the output it may mark,
// one for its drawing around its centre and one for its contact shadow along
// the floor, each a tile wider on every side than the reach. A piece that
// cannot mark a tile that way, or whose state is not finite, collapses to a
// point and marks nothing; the fragment program decides each tile exactly.
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
uniform vec2 outSize;  // the output in pixels
uniform float tileSize;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
flat out int piece;
flat out int kind;  // 0 its drawing, 1 its shadow

#include "debris_piece.glsl"
#include "debris_reach.glsl"

void main()
{
    piece = gl_InstanceID / 2;
    kind = gl_InstanceID % 2;
    vec4 S0 = pieceRow( s0Tex, piece );
    float life = pieceLife( pieceRow( s1Tex, piece ) );
    vec2 ctr = vec2( aspect * 0.5, 0.5 );
    Reach r = reachOf( S0, pieceRow( s2Tex, piece ), pieceRow( s3Tex, piece ), ctr, ctr );

    vec2 lo, hi;
    bool marks;
    if( kind == 0 )
    {
        marks = life > 0.0;
        lo = r.cp - r.ext;
        hi = r.cp + r.ext;
    }
    else
    {
        marks = casts( S0, life );
        vec2 around = shadowHalfSize( r );
        lo = vec2( r.cp.x, SHADOW_FLOOR ) - around;
        hi = vec2( r.cp.x, SHADOW_FLOOR ) + around;
    }
    // In tiles, from aspect space.
    vec2 tiles = ceil( outSize / tileSize );
    vec2 a = vec2( lo.x / aspect, lo.y ) * outSize / tileSize - 1.0;
    vec2 b = vec2( hi.x / aspect, hi.y ) * outSize / tileSize + 1.0;
    // Negated so that NaN collapses too.
    marks = marks && !any( isnan( a ) ) && !any( isnan( b ) ) && all( lessThan( a, tiles ) ) && all( greaterThan( b, vec2( 0.0 ) ) );
    vec2 corner = mix( clamp( a, vec2( 0.0 ), tiles ), clamp( b, vec2( 0.0 ), tiles ), vUV );
    gl_Position = marks ? vec4( corner / tiles * 2.0 - 1.0, 0.0, 1.0 ) : vec4( -2.0, -2.0, 0.0, 1.0 );
}
