#version 410 core
// Debris simulation: one texel per piece on a 96x1 strip. Every stage runs the
// whole update from the same old state and keeps one quarter of the result,
// because there are no multiple render targets.
uniform sampler2D fxTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;
uniform sampler2D fieldTex;
uniform sampler2D motionTex;
uniform float stage;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float aspect;
uniform float useMotion;
uniform float mCollide;
uniform float mFloor;
uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;
in vec2 uv;
out vec4 fragColor;

// hash21 is the one source of randomness: the four stages of a frame take
// identical decisions.
#include "debris_piece.glsl"
#include "explicit_lod.glsl"
#include "central_difference.glsl"

// Direction of the large mask blur's gradient, which points into the body.
#define FX_BLUR( q ) at( fieldTex, q ).b
vec2 blurGrad( vec2 p ) { return FX_CENTRAL_DIFFERENCE( FX_BLUR, p, vec2( 0.004 ) ); }

void main()
{
    int idx = int( gl_FragCoord.x );
    float i = float( idx );
    vec4 S0 = pieceRow( s0Tex, idx );
    vec4 S1 = pieceRow( s1Tex, idx );
    vec4 S2 = pieceRow( s2Tex, idx );
    vec4 S3 = pieceRow( s3Tex, idx );

    // Unpacked by the layout of debris_piece.glsl, packed the same way below.
    vec2 pos = S0.xy;
    vec2 vel = S0.zw;
    float life = S1.x;
    float grav = S1.y;
    float ang = S1.z;
    float spin = S1.w;
    float size = S2.x;
    float sd = S2.y;
    float spawned = 0.0;
    // A missing factor (a piece never born) counts as 1.
    float lifeS = S2.w > 0.1 ? S2.w : 1.0;
    float z = S3.x;
    float vz = S3.y;
    float tilt = S3.z;
    float tspd = S3.w;

    if( life > 0.0 )
    {
        // Drag and gravity solved exactly over the frame; bigger pieces are
        // heavier for their area and so fall faster.
        float sizeMid = ( mSizeMin + mSizeMax ) * 0.5;
        float tau = mTau * clamp( size / max( sizeMid, 1e-4 ), 0.35, 2.8 );
        float k = exp( -dt / tau );
        vec2 gv = vec2( 0.0, -grav * tau );
        vec2 vOld = vel;
        vel = gv + ( vOld - gv ) * k;

        vel += ( vec2( hash21( i, seed ), hash21( seed, i + 5.0 ) ) - 0.5 ) * mTurb * vec2( 1.0 / aspect, 1.0 ) * sqrt( dt ) * 4.0;

        // The exact path uses the velocity before the turbulence kick.
        pos += gv * dt + ( vOld - gv ) * tau * ( 1.0 - k );

        // Body collision, only for pieces at the body's depth and not in the
        // moment they leave it.
        float age = ( 1.0 - life ) * mLife;
        if( mCollide > 0.0 && age > 0.08 && abs( z ) < 0.28 )
        {
            vec4 Fc = at( fieldTex, pos );
            if( Fc.r > 0.5 )
            {
                vec2 gn = blurGrad( pos );
                vec2 gP = vec2( gn.x / aspect, gn.y );
                float gl = length( gP );
                if( gl > 1e-6 )
                {
                    // Contacts are resolved in aspect space so the normal is
                    // true on screen.
                    vec2 n = -gP / gl;
                    vec2 vP = vec2( vel.x * aspect, vel.y );
                    vec2 bP = 1.6 * at( physTex, pos ).rg;
                    bP.x *= aspect;
                    vec2 vr = vP - bP;
                    float vn = dot( vr, n );
                    if( vn < 0.0 )
                    {
                        vec2 vt = vr - vn * n;
                        float r = mRest * mCollide;
                        float fr = mFric * mCollide;
                        vr = -r * vn * n + vt * ( 1.0 - fr );
                        // Grazing hits make the piece tumble.
                        spin += ( vt.x * n.y - vt.y * n.x ) * 40.0 * fr;
                        tspd += abs( vn ) * 6.0 * fr;
                        vel = vec2( ( bP.x + vr.x ) / aspect, bP.y + vr.y );
                    }
                    float pen = max( ( Fc.g - 0.5 ) * 0.03, 0.0 ) + 0.004;
                    pos += vec2( n.x / aspect, n.y ) * pen * mCollide;
                }
            }
        }

        // Floor, only for pieces that really fall.
        if( mFloor > 0.5 && mCollide > 0.0 && grav > 0.05 )
        {
            float fy = 0.03 + size * 0.5;
            if( pos.y < fy )
            {
                pos.y = fy;
                if( vel.y < 0.0 )
                {
                    vel.y = -vel.y * mRest;
                    // Small bounces stop so the piece settles.
                    if( vel.y < 0.06 )
                        vel.y = 0.0;
                    vel.x *= 1.0 - mFric * 0.7;
                    spin *= 0.4;
                    tspd *= 0.3;
                }
                vel.x *= exp( -dt * 6.0 * mFric );
                // The piece lies down flat.
                float m = floor( tilt / 3.14159 + 0.5 ) * 3.14159;
                tilt = tilt + ( m - tilt ) * 0.25;
            }
        }

        if( mCollide > 0.0 )
        {
            if( pos.x < 0.0 && vel.x < 0.0 )
            {
                pos.x = 0.0;
                vel.x = -vel.x * mRest;
            }
            if( pos.x > 1.0 && vel.x > 0.0 )
            {
                pos.x = 1.0;
                vel.x = -vel.x * mRest;
            }
        }

        vz *= k;
        z = clamp( z + vz * dt, -1.1, 3.0 );
        ang += spin * dt;
        spin *= exp( -dt / 1.5 );
        tilt += tspd * dt;
        tspd *= exp( -dt / 2.0 );

        life -= dt / ( mLife * lifeS );

        if( pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35 )
            life = 0.0;
    }
    else if( hash21( i, seed ) < min( amount * 0.6 * mSpawn, 0.95 ) )
    {
        for( int k = 0; k < 24; ++k )
        {
            float fk = float( k );
            vec2 c = vec2( hash21( 1.37 * i + fk, 1.1 * seed ), hash21( 2.11 * fk + i, 1.7 * seed + 3.0 ) );
            vec2 bv = 1.6 * at( physTex, c ).rg;
            float spd = length( vec2( bv.x * aspect, bv.y ) );
            // 1 on the silhouette, 0 deep inside or far outside.
            float edge = 1.0 - abs( at( fieldTex, c ).b - 0.5 ) * 2.0;
            float mot = useMotion > 0.5 ? at( motionTex, c ).r : 1.0;
            // Pieces break off only moving edges where the effect is opaque.
            if( edge < 0.35 || mot < 0.3 || at( fxTex, c ).a < 0.6 )
                continue;
            vec2 gn = blurGrad( c );
            float gl = length( gn );
            vec2 nout = gl > 1e-5 ? -gn / gl : vec2( 0.0 );
            bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
            // A resting body sheds nothing but the odd drip.
            if( spd < 0.15 && !drip )
                continue;
            if( drip && hash21( i + 3.0, 2.3 * seed ) > 0.25 )
                continue;

            vec4 hh = vec4( hash21( i, seed + 7.0 ), hash21( i + 9.0, seed ), hash21( seed, 3.0 * i ), hash21( 0.7 * seed, i + 11.0 ) );
            float strong = smoothstep( 0.15, 1.2, spd );

            pos = c;
            z = 0.0;
            life = 1.0;
            ang = 0.0;
            tilt = 0.0;
            spawned = 1.0;

            vec2 base = bv * mInherit * inertia;
            if( drip )
            {
                vel = vec2( 0.0, -0.05 );
                vz = 0.0;
            }
            else
            {
                vel = base + nout * mPop * ( 0.6 + 0.8 * hh.z ) * ( 0.5 + strong ) * vec2( 1.0 / aspect, 1.0 ) * inertia
                    + vec2( hh.x - 0.5, hh.y - 0.5 ) * vec2( 0.14 / aspect, 0.14 ) * ( 0.5 + strong );
                // Some pieces fly towards the camera, some away.
                vz = ( hh.w - 0.5 ) * 2.0 * ( 1.8 * mPop + 0.15 ) * ( 0.4 + strong ) * inertia;
            }
            // Small non-negative gravities select a weak random drift instead.
            grav = ( mG >= 0.0 && mG < 0.5 ) ? 0.02 + 0.12 * hh.x : mG * ( 0.8 + 0.4 * hh.x );
            spin = ( hh.y - 0.5 ) * 2.0 * mSpin * ( 0.5 + strong );
            tspd = ( hh.z - 0.5 ) * 2.0 * ( 1.2 * mSpin + 0.4 ) * ( 0.4 + strong );

            // Violence moves the size towards one end of the range; the
            // log-normal spread gives many small bits and a few big chunks.
            float sMid = ( mSizeMin + mSizeMax ) * 0.5;
            float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
            size = mix( sMid, target, strong * abs( mSizeBy ) ) * ( 0.65 + 0.7 * hh.z );
            size *= exp( ( hh.w - 0.5 ) * 1.9 );
            size = clamp( size, 0.4 * mSizeMin, 2.0 * mSizeMax );

            // Light pieces are flung harder, heavy ones lag.
            float massK = clamp( size / max( sMid, 1e-4 ), 0.4, 2.5 );
            if( !drip )
                vel = ( vel - base ) / sqrt( massK ) + base * ( 0.7 + 0.6 * fract( 5.3 * hh.y ) );

            lifeS = 0.6 + 0.8 * fract( 7.31 * hh.x + hh.w );
            sd = 97.0 * hh.x;
            break;
        }
    }

    // NaN fails every bound test above, so a non-finite piece would live on
    // for ever; it dies with an all-zero state instead. A birth this frame
    // overwrote the whole old state, so only its new one counts then.
    bool badOld = spawned < 0.5 && !( finite4( S0 ) && finite4( S1 ) && finite4( S2 ) && finite4( S3 ) );
    bool badNew = !( finite4( vec4( pos, vel ) ) && finite4( vec4( life, grav, ang, spin ) )
                     && finite4( vec4( size, sd, spawned, lifeS ) ) && finite4( vec4( z, vz, tilt, tspd ) ) );
    if( badOld || badNew )
    {
        fragColor = vec4( 0.0 );
        return;
    }

    if( stage < 0.5 )
        fragColor = vec4( pos, vel );
    else if( stage < 1.5 )
        fragColor = vec4( max( life, 0.0 ), grav, ang, spin );
    else if( stage < 2.5 )
        fragColor = vec4( size, sd, spawned, lifeS );
    else
        fragColor = vec4( z, vz, tilt, tspd );
}
