#version 410 core
// Physics update on the field grid, in one draw with two outputs: the spring
// velocity and the tracking signal, and the body velocity and the spring
// displacement.
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
// The tracking signal's differences per texel (signal_differences_pass): rg
// across the texel on each axis, b from the frame before.
uniform sampler2D diffTex;
// The body velocity (rg) and the mask (b) of each texel, side by side.
uniform sampler2D nbrTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
in vec2 uv;
layout( location = 0 ) out vec4 springOut;
layout( location = 1 ) out vec4 physicsOut;

// Linear reads of the stored differences are the differences of linear
// reads of the signal, except where a tap one texel away is clamped at the
// border: within a texel of the outermost texel centres the true difference
// shrinks linearly to nothing a texel beyond them, where the stored one
// stays. The share of it that is left, per axis.
vec2 borderShare( vec2 q )
{
    return clamp( 0.5 + min( q, 1.0 - q ) / fieldTexel, 0.0, 1.0 );
}

void main()
{
    vec2 e = fieldTexel;
    vec4 F = texture( fieldTex, uv );
    vec4 P = texture( physTex, uv );
    vec4 V = texture( physVTex, uv );

    // Structure tensor over a 5x5 window, samples 1.5 texels apart. A
    // sample's border share across depends only on its column and up only on
    // its row: five of each, not 25.
    vec2 shares[5];
    for( int k = -2; k <= 2; ++k )
    {
        shares[k + 2] = borderShare( uv + vec2( float( k ) ) * e * 1.5 );
    }
    float Sxx = 0.0, Sxy = 0.0, Syy = 0.0, Sxt = 0.0, Syt = 0.0, Stt = 0.0;
    for( int j = -2; j <= 2; ++j )
    {
        for( int i = -2; i <= 2; ++i )
        {
            vec2 q = uv + vec2( float( i ), float( j ) ) * e * 1.5;
            vec4 d = texture( diffTex, q );
            vec2 g = d.rg * vec2( shares[i + 2].x, shares[j + 2].y ) / ( 2.0 * e );
            float t = d.b / dt;
            float w = exp( -float( i * i + j * j ) * 0.25 );
            Sxx += g.x * g.x * w;
            Sxy += g.x * g.y * w;
            Syy += g.y * g.y * w;
            Sxt += g.x * t * w;
            Syt += g.y * t * w;
            Stt += t * t * w;
        }
    }

    // Lucas-Kanade with Tikhonov regularisation, in uv per second.
    float tr = Sxx + Syy;
    float lambda = 0.02 * tr + 0.001;
    float det = ( Sxx + lambda ) * ( Syy + lambda ) - Sxy * Sxy;
    vec2 f = -vec2( ( Syy + lambda ) * Sxt - Sxy * Syt,
                    ( Sxx + lambda ) * Syt - Sxy * Sxt ) / max( det, 1e-6 );
    f = clamp( f, -4.0, 4.0 );
    // The speed the window's equations leave unexplained (their residual over
    // the structure) against the speed of the whole change; a change within
    // the window's reach, three texels per frame, counts as explained.
    float residual = Stt + 2.0 * dot( f, vec2( Sxt, Syt ) ) + dot( f * f, vec2( Sxx, Syy ) ) + 2.0 * f.x * f.y * Sxy;
    float unexplained = sqrt( max( residual, 0.0 ) / max( tr, 1e-6 ) );
    float apparent = sqrt( Stt / max( tr, 1e-6 ) );
    float explained = 1.0 - smoothstep( 0.45, 0.7, unexplained / max( apparent, 3.0 * e.x / dt ) );
    // Flow this slow is keying and sensor noise.
    f *= smoothstep( 0.03, 0.09, length( f ) );

    // Flow is trusted only where the signal has structure, and where it
    // explains the signal's change: an edge that moved beyond the window's
    // reach leaves a change its gradient cannot account for, and the solve
    // then returns speeds of either sign.
    float trust = smoothstep( 20.0, 200.0, tr ) * explained * warm;

    // Neighbour velocity, samples inside the body weighing more, so limbs
    // move as a whole.
    vec2 nbrSum = vec2( 0.0 );
    float mSum = 0.0;
    for( int k = 0; k < 8; ++k )
    {
        float ang = 6.2831853 * float( k ) / 8.0;
        vec2 q = uv + vec2( cos( ang ), sin( ang ) ) * e * 2.5;
        vec4 n = texture( nbrTex, q );
        float m = 0.3 + n.b;
        nbrSum += m * n.rg;
        mSum += m;
    }
    vec2 nbr = nbrSum / mSum;

    // Velocity decays at 4 per second outside the body, 1.5 inside.
    float inside = smoothstep( 0.3, 0.7, F.g );
    float keep = exp( -dt * ( 4.0 + ( 1.5 - 4.0 ) * inside ) );
    vec2 v = mix( mix( nbr, P.rg, 0.35 ) * keep, f, 0.6 * trust ) * warm;

    vec2 a = clamp( ( v - P.rg ) / dt, -6.0, 6.0 );

    // Damped spring, about 1.6 Hz with damping ratio 0.35 (one visible
    // overshoot), driven against the body's acceleration; semi-implicit Euler.
    const float kSpring = 101.0;
    float cDamp = 2.0 * 0.35 * sqrt( kSpring );
    vec2 u = V.rg + ( -kSpring * P.ba - cDamp * V.rg - 3.0 * inertia * a ) * dt;
    // Kept well inside the 16-bit float range it is stored in: an overflow
    // to infinity would turn into NaN next frame and stay.
    u = clamp( u, -1000.0, 1000.0 );
    vec2 D = clamp( P.ba + u * dt, -0.08, 0.08 );

    springOut = vec4( u * warm, F.g, F.a );
    physicsOut = vec4( v, D * warm );
}
