// Where a piece appears on the canvas and how far its drawing can reach,
// for the passes that find and draw the pieces. Reads the uniforms aspect,
// lastDt, mStretch, mExpand and mFlutA of the including program.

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
