#version 410 core
// Debris render: composites the effect's picture and all 96 pieces into the
// output. Pieces are projected from their depth, cut to their material's
// shape, lit, blurred along their motion and layered behind or in front of
// the effect's picture; glowing materials add a glow layer and pieces near
// the floor darken it with a contact shadow.
uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform usampler2D tileTex;
uniform vec2 tileOrigin;
uniform float tileSize;
uniform float ptime;
uniform float mTwinkle;
uniform float mAdditive;
in vec2 uv;
out vec4 fragColor;

// Key light towards the upper left and the viewer.
const vec3 Lk = vec3( -0.4472, 0.6202, 0.6202 );

#include "debris_piece.glsl"
#include "explicit_lod.glsl"
#include "valid_pm.glsl"

vec3 unpm( vec4 c, vec3 d ) { return c.a > 1e-3 ? c.rgb / c.a : d; }

// atan is undefined at the origin.
float satan( float y, float x ) { return abs( x ) + abs( y ) < 1e-20 ? 0.0 : atan( y, x ); }


// Piece idx's tile in the 12x8 atlas; clamped so neighbouring tiles never
// bleed in.
vec4 tileAt( int idx, vec2 tuv )
{
    vec2 cell = vec2( float( idx % 12 ), float( idx / 12 ) );
    return at( atlasTex, ( cell + clamp( tuv, 0.02, 0.98 ) ) / vec2( 12.0, 8.0 ) );
}

vec3 tileCentre( int idx, vec3 d ) { return unpm( tileAt( idx, vec2( 0.5 ) ), d ); }

float maxc( vec3 c ) { return max( max( c.r, c.g ), c.b ); }

#include "debris_reach.glsl"

// Room light around the pixel and the floor colour below it: fetched only
// when a lit piece covers the pixel, since most pixels have none.
void roomLight( inout bool done, inout vec3 env, inout vec3 floorCol )
{
    if( done )
        return;
    done = true;
    vec4 envS = at( fxTex, uv + vec2( 0.05 / aspect, 0.0 ) ) + at( fxTex, uv - vec2( 0.05 / aspect, 0.0 ) )
              + at( fxTex, uv + vec2( 0.0, 0.05 ) ) + at( fxTex, uv - vec2( 0.0, 0.05 ) );
    env = unpm( envS * 0.25, vec3( 0.0 ) ) * min( envS.a * 0.25 + 0.15, 1.0 );
    floorCol = unpm( at( fxTex, vec2( uv.x, 0.04 ) ), env );
}

void main()
{
    vec4 f = at( fxTex, uv );
    vec2 P = vec2( uv.x * aspect, uv.y );
    vec2 ctr = vec2( aspect * 0.5, 0.5 );

    vec4 back = vec4( 0.0 );
    vec4 front = vec4( 0.0 );
    vec3 glowB = vec3( 0.0 );
    vec3 glowF = vec3( 0.0 );
    float shadow = 0.0;

    bool envDone = false;
    vec3 env = vec3( 0.0 );
    vec3 floorCol = vec3( 0.0 );

    int shape = mShape;
    bool shadowRow = uv.y < SHADOW_ROWS;

    // The pieces of this pixel's tile: those that can reach one of its
    // pixels, and on floor rows those whose shadow may fall there. Each is
    // tested again for this pixel, lowest first, so the layering is that of
    // one loop over all 96.
    uvec4 tile = texelFetch( tileTex, ivec2( ( gl_FragCoord.xy - tileOrigin ) / tileSize ), 0 );
    uint nearBits[3] = uint[3]( tile.x, tile.y, tile.z );
    for( ;; )
    {
        int word = nearBits[0] != 0u ? 0 : ( nearBits[1] != 0u ? 1 : 2 );
        if( nearBits[word] == 0u )
            break;
        int idx = 32 * word + findLSB( nearBits[word] );
        nearBits[word] &= nearBits[word] - 1u;
        float i = float( idx );
        vec4 S0 = pieceRow( s0Tex, idx );
        vec4 S1 = pieceRow( s1Tex, idx );
        vec4 S2 = pieceRow( s2Tex, idx );
        vec4 S3 = pieceRow( s3Tex, idx );
        Reach r = reachOf( S0, S2, S3, P, ctr );

        // The contact shadow reaches beyond the piece, so it comes before culling.
        float hgt = piecePos( S0 ).y - SHADOW_FLOOR;
        if( shadowRow && casts( S0, pieceLife( S1 ) ) )
        {
            vec2 sp = shadowOffset( P, r.cp.x );
            float sh = 0.5 * exp( -dot( sp, sp ) / shadowSpread( r.sz0 ) ) * exp( -12.0 * max( hgt, 0.0 ) );
            // Written as a comparison so a non-finite piece cannot poison the maximum.
            if( sh > shadow )
                shadow = sh;
        }

        // Negated tests so that a piece with non-finite state is skipped.
        if( !( dot( r.dp0, r.dp0 ) <= r.ext * r.ext ) )
            continue;
        if( !( pieceLife( S1 ) > 0.0 ) )
            continue;
        float persp = r.persp;
        vec2 cp = r.cp;
        vec2 vP = r.vP;
        float spd = r.spd;
        float sz0 = r.sz0;
        vec2 dp0 = r.dp0;

        float life = pieceLife( S1 );
        float age = ( 1.0 - life ) * mLife;
        float ph = pieceVariety( S2 );
        // Rises from 0 at half life to 1 at death.
        float endB = 1.0 - smoothstep( 0.0, 0.5, life );
        float sz = sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB );
        float szg = max( sz, 1e-4 );

        vec2 dp = dp0 - vec2( mFlutA / max( mFlutW, 1e-3 ) * sin( mFlutW * age + ph ), 0.0 ) * persp;

        // One frame of shutter: squeeze along the direction of travel. The
        // droplet and the streak stretch themselves instead.
        float blurLen = 0.5 * spd * lastDt / szg;
        if( spd > 1e-4 && shape != 3 && shape != 6 )
        {
            vec2 e = vP / spd;
            dp -= e * dot( dp, e ) * ( 1.0 - 1.0 / ( 1.0 + blurLen ) );
        }

        if( mQuant > 0.5 )
        {
            float q = max( sz, 0.004 );
            dp = P - ( floor( cp / q ) + 0.5 ) * q;
        }

        float ang = pieceAngle( S1 );
        float tilt = pieceTilt( S3 );
        if( mFlutW > 0.0 )
        {
            ang += 0.7 * sin( mFlutW * age + 1.3 * ph );
            tilt += 0.9 * sin( 0.7 * mFlutW * age + ph );
        }
        // A piece seen edge-on is foreshortened, a leaf less so.
        float ct = cos( tilt );
        float fore = max( abs( ct ), shape == 2 ? 0.38 : 0.2 );

        float ca = cos( ang );
        float sa = sin( ang );
        vec2 l = vec2( ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y ) / szg;
        vec2 lf = vec2( l.x / fore, l.y );

        vec3 n = normalize( vec3( ca * sin( tilt ), sa * sin( tilt ), ct ) );
        float dif = abs( dot( n, Lk ) );
        float backside = ct < 0.0 ? 0.62 : 1.0;

        vec2 tuv = clamp( 0.5 * lf + 0.5, 0.02, 0.98 );
        float m = 0.0;
        float thick = 0.0;
        float emissive = 0.0;
        vec4 pc = vec4( 0.0 );

        if( shape == 0 )
        {
            // Shard: an irregular disc.
            float th = satan( lf.y, lf.x );
            float rr = 0.72 + 0.14 * sin( 3.0 * th + ph ) + 0.08 * sin( 5.0 * th + 1.7 * ph );
            float r = length( lf );
            m = 1.0 - smoothstep( rr - 0.06, rr, r );
            thick = 0.35 * smoothstep( rr - 0.12 - 0.25 * ( 1.0 - fore ), rr - 0.04, r );
            pc = tileAt( idx, tuv );
        }
        else if( shape == 1 )
        {
            // Chip: a regular polygon of 3 to 5 sides.
            float nn = 3.0 + floor( 3.0 * fract( 0.37 * ph ) );
            float th = satan( lf.y, lf.x ) + ph;
            float rp = cos( 3.14159 / nn ) / cos( mod( th, 6.28318 / nn ) - 3.14159 / nn );
            float r = length( lf );
            m = 1.0 - smoothstep( 0.82 * rp - 0.03, 0.82 * rp, r );
            thick = smoothstep( 0.82 * rp - 0.1 - 0.35 * ( 1.0 - fore ), 0.82 * rp - 0.02, r );
            pc = tileAt( idx, tuv );
            // The cut edge catches light.
            pc.rgb += 0.3 * thick * pc.a;
        }
        else if( shape == 2 )
        {
            // Leaf with a midrib.
            float w = 0.42 * pow( max( 1.0 - lf.y * lf.y, 0.0 ), 0.7 );
            m = abs( lf.y ) <= 1.0 ? 1.0 - smoothstep( w - 0.05, w, abs( lf.x ) ) : 0.0;
            thick = 0.25 * smoothstep( w - 0.1, w - 0.02, abs( lf.x ) );
            pc = tileAt( idx, tuv );
            pc.rgb *= 0.85 + 0.3 * smoothstep( -0.4, 0.4, lf.x );
            pc.rgb += vec3( 0.12, 0.14, 0.05 ) * exp( -90.0 * lf.x * lf.x ) * pc.a;
        }
        else if( shape == 3 )
        {
            // Droplet: a clear body with a bright rim where it reflects the room.
            roomLight( envDone, env, floorCol );
            vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, -1.0 );
            vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / szg;
            q.x /= 1.0 + 8.0 * mStretch * spd + blurLen;
            float r = length( q );
            m = 1.0 - smoothstep( 0.85, 1.0, r );
            vec3 body = tileCentre( idx, vec3( 0.6 ) );
            vec3 nd = vec3( 0.9 * q, sqrt( max( 1.0 - 0.81 * dot( q, q ), 0.0 ) ) );
            float fr0 = 1.0 - nd.z;
            float fr = fr0 * fr0 * fr0;
            vec3 col = mix( 1.05 * body + 0.08, env + 0.6 * body + 0.25, fr )
                     + vec3( 1.6 * pow( max( dot( reflect( -Lk, nd ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 50.0 ) );
            pc = vec4( col, 0.85 + 0.15 * fr );
            n = nd;
            dif = 1.0;
            backside = 1.0;
        }
        else if( shape == 4 )
        {
            // Puff: three lobes that roll slowly around each other, not foreshortened.
            float rot = age * ( 0.6 + 0.4 * fract( ph ) );
            vec2 o1 = 0.45 * vec2( cos( ph + rot ), sin( ph + rot ) );
            vec2 o2 = 0.4 * vec2( cos( 1.7 * ph - rot ), sin( 1.7 * ph - rot ) );
            vec2 d1 = l - o1;
            vec2 d2 = l - o2;
            m = 0.32 * ( exp( -2.2 * dot( l, l ) ) + 0.7 * exp( -3.0 * dot( d1, d1 ) ) + 0.6 * exp( -3.5 * dot( d2, d2 ) ) );
            pc = vec4( unpm( tileAt( idx, clamp( 0.15 * l + 0.5, 0.02, 0.98 ) ), vec3( 0.5 ) ), 1.0 );
            emissive = mAdditive;
        }
        else if( shape == 5 )
        {
            // Glow: a point light with a cross flare.
            float tw = 0.55 + 0.45 * sin( ptime * ( 14.0 + 10.0 * fract( ph ) ) + 5.0 * ph );
            m = ( exp( -14.0 * dot( l, l ) )
                  + 0.5 * ( exp( -22.0 * abs( l.x ) ) * exp( -1.5 * l.y * l.y ) + exp( -22.0 * abs( l.y ) ) * exp( -1.5 * l.x * l.x ) ) )
              * mix( 1.0, tw, mTwinkle );
            pc = vec4( 1.6 * mix( tileCentre( idx, vec3( 1.0 ) ), vec3( 1.0 ), 0.35 ), 1.0 );
            emissive = 1.0;
        }
        else if( shape == 6 )
        {
            // Streak: a tail behind its head, cooling from white through orange to red.
            vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, 1.0 );
            vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / szg;
            float len = 1.0 + 14.0 * mStretch * spd + blurLen;
            float along = clamp( q.x / len, -1.0, 0.3 );
            m = exp( -6.0 * q.y * q.y ) * smoothstep( -1.0, -0.2, along ) * ( 1.0 - smoothstep( 0.0, 0.3, q.x / len ) )
              * mix( 1.0, 0.7 + 0.3 * sin( 30.0 * ptime + 7.0 * ph ), mTwinkle );
            float cool = smoothstep( 0.0, 1.0, age / max( mLife, 1e-3 ) );
            vec3 hot = 1.8 * mix( tileCentre( idx, vec3( 1.0, 0.7, 0.3 ) ), vec3( 1.0, 0.95, 0.8 ), 0.4 );
            pc = vec4( mix( hot, vec3( 1.0, 0.35, 0.08 ), 0.6 * cool ), 1.0 );
            emissive = 1.0;
        }
        else if( shape == 7 )
        {
            // Grain: a small opaque disc.
            m = 1.0 - smoothstep( 0.7, 1.0, length( l ) );
            pc = vec4( tileCentre( idx, vec3( 0.7 ) ) * ( 0.8 + 0.4 * hash21( i, 3.0 ) ), 1.0 );
        }
        else
        {
            // Pixel block: in every 1/15 s slot about 18 % of the blocks vanish.
            if( hash21( i, floor( 15.0 * ptime ) ) < 0.18 )
                continue;
            vec2 lq = dp / szg;
            float mx = max( abs( lq.x ), abs( lq.y ) );
            m = mx <= 0.7 ? 1.0 : 0.0;
            thick = mx >= 0.55 ? 0.4 : 0.0;
            pc = tileAt( idx, clamp( 0.5 * lq + 0.5, 0.02, 0.98 ) );
        }

        if( emissive < 0.5 && shape != 3 )
        {
            roomLight( envDone, env, floorCol );
            vec3 alb = unpm( pc, vec3( 0.5 ) );
            float nearFloor = exp( -10.0 * max( piecePos( S0 ).y - 0.03, 0.0 ) );
            vec3 floorBounce = floorCol * 0.25 * nearFloor;
            vec3 col = alb * ( 0.34 + 0.8 * dif ) * backside + 0.45 * env * alb + floorBounce * alb;
            // The side face is in shade.
            col = mix( col, 0.55 * col, thick );
            bool shiny = shape == 1 || shape > 7 || shape < 0;
            if( shiny )
                col += vec3( 0.8 * pow( max( dot( reflect( -Lk, n ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 40.0 ) );
            pc = vec4( min( col, vec3( 1.0 ) ) * pc.a, pc.a );
        }

        // Every piece a little brighter or darker.
        pc.rgb *= 0.72 + 0.56 * fract( 3.17 * ph );
        if( shape == 4 )
        {
            // The same mass spread over a bigger area.
            float grow = 1.0 + mExpand * ( 1.0 - life );
            m /= grow * grow;
        }
        if( shape == 5 )
            m += 0.18 / ( 1.0 + 10.0 * dot( l, l ) );

        // The edges soften into a blur while the piece fades.
        float blob = 0.85 * exp( -1.6 * dot( lf, lf ) );
        m = mix( m, min( m, blob ) + 0.35 * blob, endB ) * ( 1.0 - 0.85 * endB );

        // Far pieces are fainter and dimmer.
        float dz = pieceDepth( S3 );
        m *= 1.0 - 0.35 * clamp( 0.35 * abs( dz ), 0.0, 0.6 );
        if( dz > 0.0 )
            pc.rgb *= 1.0 - clamp( 0.18 * dz, 0.0, 0.45 );

        m *= smoothstep( 0.0, 0.3, life ) / ( 1.0 + 0.3 * blurLen );

        // Negated so that NaN skips too; a non-finite piece is left out
        // rather than turning the whole pixel invalid.
        if( !( m > 0.001 ) || isinf( m ) || !finite4( pc ) )
            continue;

        // Pieces flying at the camera pass over the effect's picture.
        bool inFront = dz < -0.05;
        if( emissive > 0.0 )
        {
            if( inFront )
                glowF += pc.rgb * m * emissive;
            else
                glowB += pc.rgb * m * emissive;
            pc *= 1.0 - emissive;
        }
        pc *= m;
        if( inFront )
            front = pc + front * ( 1.0 - pc.a );
        else
            back = pc + back * ( 1.0 - pc.a );
    }

    vec4 gB = vec4( glowB, clamp( maxc( glowB ), 0.0, 1.0 ) );
    vec4 gF = vec4( glowF, clamp( maxc( glowF ), 0.0, 1.0 ) );
    vec4 behind = back + gB * ( 1.0 - back.a );
    behind = behind + vec4( 0.0, 0.0, 0.0, shadow ) * ( 1.0 - behind.a );
    // The effect's picture lies over the pieces behind the body.
    vec4 res = f + behind * ( 1.0 - f.a );
    vec4 infront = front + gF * ( 1.0 - front.a );
    vec4 o = infront + res * ( 1.0 - infront.a );

    fragColor = validPM( o );
}
