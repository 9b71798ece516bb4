#version 410 core
// Atlas capture: a 12x8 grid of 32x32 tiles, one per piece. A newborn piece's
// tile takes the effect's picture around its birth point; every other tile
// keeps its picture, so a piece shows what it broke off from.
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
uniform float aspect;
in vec2 uv;
out vec4 fragColor;

#include "debris_piece.glsl"

void main()
{
    vec2 grid = vec2( 12.0, 8.0 );
    vec2 t = floor( uv * grid );
    int idx = int( 12.0 * t.y + t.x );
    vec4 S2 = pieceRow( s2Tex, idx );
    if( !pieceSpawned( S2 ) )
    {
        fragColor = texture( prevAtlas, uv );
        return;
    }
    // The tile spans a square of side 2 x size canvas heights, square on screen.
    vec2 loc = fract( uv * grid ) * 2.0 - 1.0;
    vec2 b0 = piecePos( pieceRow( s0Tex, idx ) );
    fragColor = texture( fxTex, b0 + loc * pieceSize( S2 ) * vec2( 1.0 / aspect, 1.0 ) );
}
