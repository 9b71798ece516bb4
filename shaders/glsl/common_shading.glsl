
// ---------------------------------------------------------------- input access

// Kept half a texel inside the picture: at its edge the filter would otherwise
// blend in whatever a larger host texture holds beyond it.
vec4 srcPM( vec2 p )
{
    vec2 h = 0.5 / vec2( textureSize( inputTexture, 0 ) );
    return texture( inputTexture, clamp( clamp( p, 0.0, 1.0 ) * maxUV, h, maxUV - h ) );
}

vec3 srcRGB( vec2 p )
{
    vec4 c = srcPM( p );
    return c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
}

float maskAt( vec2 p )
{
    vec4 px = srcPM( p );
    if( Scope < 0.5 ) return 1.0;
    int m = int( Mask_Source + 0.5 );
    if( m == 1 )
    {
        vec3 s = px.a > 1e-4 ? px.rgb / px.a : vec3( 0.0 );
        // Transparent input never counts as subject, whatever the key level.
        return smoothstep( Luma_Key - 0.04, Luma_Key + 0.04, luma( s ) ) * step( 1e-4, px.a );
    }
    return px.a;
}

vec4 field( vec2 p ) { return texture( maskField, clamp( p, 0.0, 1.0 ) ); }

// The mask field at p and e to each side, for the relief's slopes.
struct FieldCross { vec4 c, x1, x0, y1, y0; };
FieldCross fieldCross( vec2 p, vec2 e )
{
    return FieldCross( field( p ), field( p + vec2( e.x, 0.0 ) ), field( p - vec2( e.x, 0.0 ) ),
                       field( p + vec2( 0.0, e.y ) ), field( p - vec2( 0.0, e.y ) ) );
}
// The inflated body's slope: the wide blur weighs most, the medium one rounds it.
vec2 bodySlope( FieldCross f )
{
    return vec2( ( 0.65 * f.x1.b + 0.35 * f.x1.g ) - ( 0.65 * f.x0.b + 0.35 * f.x0.g ),
                 ( 0.65 * f.y1.b + 0.35 * f.y1.g ) - ( 0.65 * f.y0.b + 0.35 * f.y0.g ) );
}
// The luma's slope, inside the body only.
vec2 lumaSlope( FieldCross f ) { return f.c.r >= 0.2 ? vec2( f.x1.a - f.x0.a, f.y1.a - f.y0.a ) : vec2( 0.0 ); }

// Relief from the mask field: the blurs act as an inflated height field.
// A flat field gives dif 1, rim 0, spc 0, so unkeyed pictures keep their colour.
vec3 vol3D( vec3 col, vec2 uv, float amt )
{
    if( amt <= 0.001 ) return col;
    FieldCross f = fieldCross( uv, fieldTexel * 2.0 );
    vec4 F = f.c;
    vec2 gB = bodySlope( f );
    vec2 gL = lumaSlope( f );
    vec2 gM = vec2( f.x1.r - f.x0.r, f.y1.r - f.y0.r );
    vec3 N = normalize( vec3( -( 7.0 * gB + 1.2 * gM + 1.8 * gL ), 1.0 ) );

    vec3 Ld = normalize( vec3( -0.45, 0.55, 0.7 ) );
    vec3 H = normalize( Ld + vec3( 0.0, 0.0, 1.0 ) );
    float flatD = 0.3 + Ld.z;
    float flatS = pow( H.z, 40.0 );

    float dif = ( 0.3 + clamp( dot( N, Ld ), 0.0, 1.0 ) ) / flatD;
    float rim = pow( 1.0 - clamp( N.z, 0.0, 1.0 ), 1.6 );
    float spc = max( pow( clamp( dot( N, H ), 0.0, 1.0 ), 40.0 ) - flatS, 0.0 );
    float ao = F.b > 0.98 ? 1.0 : 0.55 + 0.45 * smoothstep( 0.0, 0.6, F.b );

    vec3 lit = col * dif * ao + ( col * 0.6 + 0.4 ) * rim * 0.7 + spc * 0.55;
    return mix( col, lit, amt * smoothstep( 0.02, 0.25, F.r + 0.5 * F.g ) );
}

vec4 vol3DPM( vec4 pm, vec2 uv, float amt )
{
    vec3 s = pm.a > 1e-4 ? pm.rgb / pm.a : vec3( 0.0 );
    return vec4( vol3D( s, uv, amt ) * pm.a, pm.a );
}

#include "central_difference.glsl"

// For a mask channel the gradient points into the person.
vec2 fieldGrad( vec2 p, int ch )
{
    vec2 e = fieldTexel * 1.5;
    int c = clamp( ch, 0, 3 );
#define FX_FIELD_CHANNEL( q ) field( q )[ c ]
    return FX_CENTRAL_DIFFERENCE( FX_FIELD_CHANNEL, p, e ) / ( 2.0 * e );
#undef FX_FIELD_CHANNEL
}

vec3 grad4( float t, vec3 a, vec3 b, vec3 c, vec3 d )
{
    t = clamp( t, 0.0, 1.0 ) * 3.0;
    if( t < 1.0 ) return mix( a, b, t );
    if( t < 2.0 ) return mix( b, c, t - 1.0 );
    return mix( c, d, t - 2.0 );
}

vec3 hex( int h )
{
    return vec3( float( ( h >> 16 ) & 255 ), float( ( h >> 8 ) & 255 ), float( h & 255 ) ) / 255.0;
}

vec4 outPM( vec3 c, float a )
{
    a = clamp( a, 0.0, 1.0 );
    return vec4( clamp( c, 0.0, 1.0 ) * a, a );
}

// Final guard. The bit test on the exponent catches NaN and infinity even where
// the driver's optimiser folds isnan() away. Colour above alpha shows as bright
// fringes in hosts, so it is limited to the alpha.
vec4 safePM( vec4 c )
{
    uvec4 ex = floatBitsToUint( c ) & uvec4( 0x7F800000u );
    if( any( equal( ex, uvec4( 0x7F800000u ) ) ) ) return vec4( 0.0 );
    c = clamp( c, 0.0, 1.0 );
    return vec4( min( c.rgb, vec3( c.a ) ), c.a );
}

vec4 over( vec4 top, vec4 under ) { return top + under * ( 1.0 - top.a ); }

// ---------------------------------------------------------------- end common
