// A piece's state in the four 96x1 float rows, texel idx of each:
//   row 0: position xy (uv), velocity xy (uv per second)
//   row 1: life (1 at birth, 0 dead), gravity, angle, spin
//   row 2: size (canvas heights), size variety, spawned this frame (1), life scale
//   row 3: depth z (in front of the body: negative), depth speed, tilt, tilt speed
vec4 pieceRow( sampler2D row, int idx ) { return texelFetch( row, ivec2( idx, 0 ), 0 ); }

vec2 piecePos( vec4 row0 ) { return row0.xy; }
vec2 pieceVel( vec4 row0 ) { return row0.zw; }
float pieceLife( vec4 row1 ) { return row1.x; }
float pieceAngle( vec4 row1 ) { return row1.z; }
float pieceSize( vec4 row2 ) { return row2.x; }
float pieceVariety( vec4 row2 ) { return row2.y; }
bool pieceSpawned( vec4 row2 ) { return row2.z >= 0.5; }
float pieceDepth( vec4 row3 ) { return row3.x; }
float pieceTilt( vec4 row3 ) { return row3.z; }

// The simulation's hash, shared so per-piece variety in the drawing matches
// the piece's history: a pure function of piece index and frame seed.
float hash21( float a, float b )
{
    vec2 p = fract( vec2( a * 123.34, b * 456.21 ) );
    float d = p.x * ( p.x + 45.32 ) + p.y * ( p.y + 45.32 );
    p += d;
    return fract( p.x * p.y );
}
