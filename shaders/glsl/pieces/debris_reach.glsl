// Where a piece appears on the canvas and how far its drawing can reach,
// for the passes that find and draw the pieces.
uniform float aspect;    // canvas width over height
uniform float lastDt;    // the frame's interval, one frame of travel
uniform float mStretch;  // the material's
uniform float mExpand;
uniform float mFlutA;
uniform float mFlutW;
uniform float mLife;
uniform float mQuant;
uniform int mShape;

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

// Most shapes reach far less than the round reach says. Whatever the
// drawing multiplies in afterwards (every factor at most 1), a pixel keeps
// more of a piece than the 0.001 the render pass needs only inside a box
// along its travel, `behind` and `ahead` of its centre and `across` either
// side, in sizes:
//  - the shard, chip, grain and pixel block (shapes 0, 1, 7, 8) lie within
//    one size of their centre (0.94, 0.82, 1 and 0.99), the leaf (2) within
//    1.09 (its blade), the puff (4, as it does not grow smaller) within two
//    (its three lobes sum to 6e-4 there); all stretched by the shutter along
//    the travel, and the leaf around where its flutter has carried it;
//  - the droplet (3) within its ellipse, the streak (6) between its tail and
//    its head and within 1.073 sizes across, where exp( -6 q.y^2 ) falls
//    below 0.001;
//  - a fading piece's blob leaves more than 0.001 only within 1.92 sizes
//    (0.85 exp( -1.6 r^2 ) times its share), stretched as its shape is.
// The glow, and pixel quantising, which moves the drawing off its centre,
// keep the round reach alone. Whether the box [lo, hi] of aspect space may
// hold such a pixel; `variety` is the piece's (pieceVariety).
bool shapeMayReach( Reach r, float life, float variety, vec2 lo, vec2 hi )
{
    bool puff = mShape == 4 && mExpand >= 0.0;
    bool round = mShape == 0 || mShape == 1 || mShape == 2 || mShape == 7 || mShape == 8 || puff;
    if( !( round || mShape == 3 || mShape == 6 ) || mQuant > 0.5 )
        return true;
    // Where the flutter has carried the drawing, as the render pass moves it.
    float age = ( 1.0 - life ) * mLife;
    vec2 centre = r.cp + vec2( mFlutA / max( mFlutW, 1e-3 ) * sin( mFlutW * age + variety ), 0.0 ) * r.persp;
    // The piece's size as the render pass grows it.
    float endB = 1.0 - smoothstep( 0.0, 0.5, life );
    float szg = max( r.sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB ), 1e-4 );
    float blurLen = 0.5 * r.spd * lastDt / szg;
    bool moving = r.spd > 1e-4;
    vec2 e = moving ? r.vP / r.spd : vec2( 0.0, mShape == 6 ? 1.0 : -1.0 );
    vec2 n = vec2( -e.y, e.x );
    float blob = endB > 0.0 ? 2.0 : 0.0;
    float behind, ahead, across;
    if( round )
    {
        // The shutter squeezes the drawing's coordinates along the travel.
        across = max( puff ? 2.0 : ( mShape == 2 ? 1.1 : 1.0 ), blob );
        behind = across * ( moving ? 1.0 + blurLen : 1.0 );
        ahead = behind;
    }
    else
    {
        vec2 near = clamp( centre, lo, hi ) - centre;
        if( dot( near, near ) <= blob * blob * szg * szg * 1.0001 + 1e-9 )
            return true;
        if( mShape == 6 )
        {
            float len = 1.0 + 14.0 * mStretch * r.spd + blurLen;
            behind = len;
            ahead = 0.3 * len;
            across = 1.08;
        }
        else
        {
            behind = 1.0 + 8.0 * mStretch * r.spd + blurLen;
            ahead = behind;
            across = 1.0;
        }
    }
    // Separating axes: the box [lo, hi]'s two and the travel box's two; a
    // hair of margin on every radius. Written so that NaN never separates.
    vec2 mid = centre + e * ( 0.5 * ( ahead - behind ) * szg );
    float halfAlong = 0.5 * ( ahead + behind ) * szg;
    float halfAcross = across * szg;
    vec2 c = 0.5 * ( lo + hi );
    vec2 h = 0.5 * ( hi - lo );
    vec2 o = mid - c;
    vec2 reach = halfAlong * abs( e ) + halfAcross * abs( n );
    bool apart = abs( o.x ) > ( h.x + reach.x ) * 1.0001 + 1e-6 || abs( o.y ) > ( h.y + reach.y ) * 1.0001 + 1e-6
              || abs( dot( o, e ) ) > ( halfAlong + dot( h, abs( e ) ) ) * 1.0001 + 1e-6
              || abs( dot( o, n ) ) > ( halfAcross + dot( h, abs( n ) ) ) * 1.0001 + 1e-6;
    return !apart;
}
