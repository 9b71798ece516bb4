
// Physics in aspect space.
vec2 bodyVelP( vec2 p )
{
    vec2 v = bodyVel( p ) * 1.6;
    return vec2( v.x * ASPECT(), v.y );
}

vec2 inertiaP( vec2 p )
{
    vec2 d = inertiaD( p );
    return vec2( d.x * ASPECT(), d.y ) * Inertia;
}

// Glossy tube along a level line of the wide mask blur, premultiplied.
vec4 rimTube3( vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy )
{
    if( width <= 0.001 ) return vec4( 0.0 );
    float hw = 0.05 + 0.14 * width;
    float cb = 0.5 + inset * 0.2;

    // ASPECT() rather than a bare division keeps a zero-height target finite.
    vec2 pp = uv * vec2( ASPECT(), 1.0 );
    float nz = ( fbm2( pp * 7.0 + vec2( 0.0, time * 0.1 ) ) - 0.5 ) * lumpy * 1.2;

    float b = field( uv ).b;
    float w = 1.0 - abs( b - cb ) / hw + nz;
    if( w <= 0.0 ) return vec4( 0.0 );

    vec2 e = fieldTexel * 1.5;
    float wx = abs( field( uv + vec2( e.x, 0.0 ) ).b - cb ) - abs( field( uv - vec2( e.x, 0.0 ) ).b - cb );
    float wy = abs( field( uv + vec2( 0.0, e.y ) ).b - cb ) - abs( field( uv - vec2( 0.0, e.y ) ).b - cb );

    float prof = sqrt( clamp( w, 0.0, 1.0 ) );
    vec3 N = normalize( vec3( vec2( wx, wy ) / hw * 5.0 / max( prof, 0.2 ) + vec2( nz, nz ) * 0.6, 1.0 ) );

    vec3 Ld = normalize( vec3( -0.4, 0.6, 0.7 ) );
    float df = max( dot( N, Ld ), 0.0 );
    // Gloss sharpens the highlight: it raises the exponent.
    float sp = pow( max( dot( reflect( -Ld, N ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 20.0 + 60.0 * gloss );
    float fr = ( 1.0 - N.z ) * ( 1.0 - N.z );

    vec3 col = mix( c0, c1, df ) * ( 0.45 + 0.7 * df ) + hi * sp * ( 0.4 + gloss ) + c1 * fr * 0.35;
    float al = smoothstep( 0.0, 0.15, w );
    return vec4( col * al, al );
}

// Studio 3D: the effect's output as a lit dome on the body, with a tube edge of
// its own material and a drop shadow, so the figure floats off the background.
vec4 make3DPM( vec4 fx, vec2 uv, float relief, float edge, float shadow )
{
    FieldCross f = fieldCross( uv, fieldTexel * 2.0 );
    vec4 F = f.c;
    vec2 gB = bodySlope( f );
    vec2 gL = lumaSlope( f );
    vec3 N = normalize( vec3( -( 7.5 * gB + 2.2 * gL ) * relief, 1.0 ) );

    vec3 base = fx.a > 1e-4 ? fx.rgb / fx.a : vec3( 0.0 );
    float cm = max( base.r, max( base.g, base.b ) );
    vec3 hueC = cm > 1e-3 ? base / cm : vec3( 1.0 );

    // The key light swings with the body so reflections slide as on a turning object.
    vec2 bv = bodyVel( uv ) * 1.6;
    vec3 Lk = normalize( vec3( -0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62 ) );
    vec3 Lr = normalize( vec3( 0.75, 0.25, -0.35 ) );
    vec3 Lf = normalize( vec3( 0.5, -0.3, 0.8 ) );
    vec3 V = vec3( 0.0, 0.0, 1.0 );

    float dk = max( dot( N, Lk ), 0.0 );
    float df = max( dot( N, Lf ), 0.0 );
    float wrapR = clamp( ( dot( N, Lr ) + 0.55 ) / 1.55, 0.0, 1.0 );
    float fres = pow( 1.0 - max( N.z, 0.0 ), 2.5 );
    vec3 Hk = normalize( Lk + V );
    float nh = max( dot( N, Hk ), 0.0 );
    float coat = pow( nh, 110.0 );
    float broad = pow( nh, 14.0 );

    float ao = mix( 0.55, 1.0, smoothstep( 0.45, 0.92, F.b ) );

    vec3 lit = base * ( vec3( 1.0, 0.96, 0.9 ) * dk + vec3( 0.75, 0.85, 1.0 ) * df * 0.28 + 0.4 ) * ao
             + vec3( 1.0, 0.97, 0.92 ) * ( 0.95 * coat + 0.18 * broad )
             + mix( vec3( 0.65, 0.8, 1.0 ), hueC, 0.65 ) * fres * wrapR * 0.9;

    // Filmic tone map so nothing clips, then an 18 % push away from grey.
    lit = 1.0 - exp( -1.7 * lit );
    lit = mix( vec3( dot( lit, vec3( 0.299, 0.587, 0.114 ) ) ), lit, 1.18 );

    vec4 r = vec4( mix( base, lit, clamp( relief * 1.1, 0.0, 1.0 ) ) * fx.a, fx.a );

    // Edge colour: the effect's own, or the source just inside the body.
    vec2 g = fieldGrad( uv, 2 );
    vec2 inw = length( g ) > 1e-3 ? normalize( g ) * 0.015 : vec2( 0.0 );
    vec4 s4 = srcPM( uv + inw );
    vec3 tint = fx.a > 0.25 ? base : ( s4.a > 1e-3 ? s4.rgb / s4.a : vec3( 0.6 ) );

    vec4 rim = rimTube3( uv, edge, tint * 0.3, tint * 1.15 + 0.05, vec3( 1.0 ), 0.9, 0.35, 0.55 );
    vec4 res = over( rim, r );

    // Soft drop shadow and tight contact shadow, both falling right and down.
    float sh = smoothstep( 0.05, 0.55, field( uv - vec2( 0.02, -0.032 ) ).b ) * 0.55
             + smoothstep( 0.3, 0.6, field( uv - vec2( 0.004, -0.006 ) ).b ) * 0.35;
    return over( res, vec4( 0.0, 0.0, 0.0, clamp( sh * shadow, 0.0, 0.9 ) * ( 1.0 - res.a ) ) );
}

// Premultiplied layer over straight colour plus alpha, soft edges kept over transparency.
void hudOver( inout vec3 col, inout float alpha, vec4 hud )
{
    float na = hud.a + alpha * ( 1.0 - hud.a );
    if( na > 1e-4 ) col = ( hud.rgb + col * alpha * ( 1.0 - hud.a ) ) / na;
    alpha = na;
}
