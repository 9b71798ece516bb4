// Where a piece appears on the canvas and how far its drawing can reach,
// for the passes that find and draw the pieces.
uniform float aspect;    // canvas width over height
uniform float lastDt;    // the frame's interval, one frame of travel
uniform float mStretch;  // the material's
uniform float mExpand;
uniform float mFlutA;

// Camera distance in canvas heights in front of the body's plane.
const float DCAM = 2.0;
// Perspective from depth (nearer pieces are bigger), stretch, expansion,
// flutter and one frame of travel.
struct Reach
{
    float persp;
    vec2 cp;
    vec2 vP;
    float spd;
    float sz0;
    float ext;
    vec2 dp0;
};

Reach reachOf( vec4 S0, vec4 S2, vec4 S3, vec2 P, vec2 ctr )
{
    Reach r;
    r.persp = DCAM / max( DCAM + pieceDepth( S3 ), 0.35 );
    r.cp = ctr + ( vec2( piecePos( S0 ).x * aspect, piecePos( S0 ).y ) - ctr ) * r.persp;
    r.vP = vec2( pieceVel( S0 ).x * aspect, pieceVel( S0 ).y ) * r.persp;
    r.spd = length( r.vP );
    r.sz0 = pieceSize( S2 ) * r.persp;
    r.ext = r.sz0 * ( 1.0 + 8.0 * mStretch * r.spd ) * ( 1.0 + mExpand ) * 1.7 + 0.2 * mFlutA + 1.5 * r.spd * lastDt;
    r.dp0 = P - r.cp;
    return r;
}

// The contact shadow under a piece near the floor: on the rows below
// SHADOW_ROWS, exp( -dot( d, d ) / shadowSpread ) with d the pixel's
// shadowOffset, darker the lower the piece. Beyond SHADOW_REACH the falloff
// is below 1e-43, nothing in any output, so a pixel farther than that needs
// no look at the piece for its shadow.
const float SHADOW_FLOOR = 0.03;
const float SHADOW_ROWS = 0.08;
const float SHADOW_REACH = 100.0;
bool casts( vec4 S0, float life ) { return piecePos( S0 ).y - SHADOW_FLOOR < 0.2 && life >= 0.001; }
float shadowSpread( float sz0 ) { return max( 2.0 * sz0 * sz0, 1e-6 ); }
vec2 shadowOffset( vec2 P, float x ) { return vec2( P.x - x, 5.0 * ( P.y - SHADOW_FLOOR ) ); }
// Half the sides of the box around ( cp.x, SHADOW_FLOOR ) that holds every
// point within SHADOW_REACH.
vec2 shadowHalfSize( Reach r )
{
    float w = sqrt( SHADOW_REACH * shadowSpread( r.sz0 ) );
    return vec2( w, 0.2 * w );
}
