// ---------------------------------------------------------------- ZentFX common

// Framework textures and their companions; the frame passes bind and set them.
uniform vec2 maxUV;
uniform sampler2D maskField;
uniform vec2 fieldTexel;
uniform float beatClock;
uniform sampler2D motionField;
uniform sampler2D physField;
uniform sampler2D stateTex;
uniform vec2 stateTexel;
uniform float stateDt;
uniform int stateIter;
uniform sampler2D echoTex0;
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge;
uniform int echoCount;
uniform sampler2D preTex;
uniform vec2 preTexel;

// Field reads are clamped so that nothing samples past the picture.
vec4 motionAt( vec2 p ) { return texture( motionField, clamp( p, 0.0, 1.0 ) ); }
vec2 bodyVel( vec2 p ) { return texture( physField, clamp( p, 0.0, 1.0 ) ).rg; }
vec2 inertiaD( vec2 p ) { return texture( physField, clamp( p, 0.0, 1.0 ) ).ba; }

vec4 echoAt( int i, vec2 p )
{
    vec2 q = clamp( p, 0.0, 1.0 );
    if( i == 0 ) return texture( echoTex0, q );
    if( i == 1 ) return texture( echoTex1, q );
    if( i == 2 ) return texture( echoTex2, q );
    return texture( echoTex3, q );
}

vec4 stateAt( vec2 p ) { return texture( stateTex, clamp( p, 0.0, 1.0 ) ); }

// Unfiltered: per-cell data must not blend with its neighbours; p = 1 maps to the last texel.
vec4 stateCell( vec2 p )
{
    ivec2 s = textureSize( stateTex, 0 );
    ivec2 c = clamp( ivec2( clamp( p, 0.0, 1.0 ) * vec2( s ) ), ivec2( 0 ), max( s - 1, ivec2( 0 ) ) );
    return texelFetch( stateTex, c, 0 );
}

vec4 preAt( vec2 p ) { return texture( preTex, clamp( p, 0.0, 1.0 ) ); }

vec4 preCell( vec2 p )
{
    ivec2 s = textureSize( preTex, 0 );
    ivec2 c = clamp( ivec2( clamp( p, 0.0, 1.0 ) * vec2( s ) ), ivec2( 0 ), max( s - 1, ivec2( 0 ) ) );
    return texelFetch( preTex, c, 0 );
}

#define PI  3.14159265359
#define TAU 6.28318530718

// Aspect space P: the picture is 1 high, so circles stay round.
float ASPECT() { return resolution.x / max( resolution.y, 1.0 ); }
float PX() { return 1.0 / max( resolution.y, 1.0 ); }
vec2 toP( vec2 uv ) { return vec2( uv.x * ASPECT(), uv.y ); }
vec2 toUV( vec2 P ) { return vec2( P.x / ASPECT(), P.y ); }
mat2 rot2( float a ) { float c = cos( a ); float s = sin( a ); return mat2( c, s, -s, c ); }

// Sine-free hashes: stable across drivers, no precision loss at large inputs.
float hash11( float p )
{
    p = fract( p * 0.1031 );
    p = p * ( p + 33.33 );
    p = p * ( p + p );
    return fract( p );
}

float hash21( vec2 p )
{
    vec3 q = fract( vec3( p.x, p.y, p.x ) * 0.1031 );
    q = q + dot( q, q.yzx + 33.33 );
    return fract( ( q.x + q.y ) * q.z );
}

vec2 hash22( vec2 p )
{
    vec3 q = fract( vec3( p.x, p.y, p.x ) * vec3( 0.1031, 0.1030, 0.0973 ) );
    q = q + dot( q, q.yzx + 33.33 );
    return fract( vec2( q.x + q.y, q.x + q.z ) * vec2( q.z, q.y ) );
}

vec3 hash32( vec2 p )
{
    vec3 q = fract( vec3( p.x, p.y, p.x ) * vec3( 0.1031, 0.1030, 0.0973 ) );
    q = q + dot( q, q.yxz + 33.33 );
    return fract( vec3( q.x + q.y, q.x + q.z, q.y + q.z ) * vec3( q.z, q.y, q.x ) );
}

float vnoise( vec2 p )
{
    vec2 i = floor( p );
    vec2 f = fract( p );
    vec2 u = f * f * ( 3.0 - 2.0 * f );
    float a = hash21( i );
    float b = hash21( i + vec2( 1.0, 0.0 ) );
    float c = hash21( i + vec2( 0.0, 1.0 ) );
    float d = hash21( i + vec2( 1.0, 1.0 ) );
    return mix( mix( a, b, u.x ), mix( c, d, u.x ), u.y );
}

vec3 _m289( vec3 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 _m289( vec4 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 _perm( vec4 x ) { return _m289( ( x * 34.0 + 1.0 ) * x ); }
vec4 _tis( vec4 r ) { return 1.79284291400159 - 0.85373472095314 * r; }

// 3D simplex noise, about -1 .. 1.
float snoise( vec3 v )
{
    const vec2 C = vec2( 1.0 / 6.0, 1.0 / 3.0 );
    const vec4 D = vec4( 0.0, 0.5, 1.0, 2.0 );

    vec3 i = floor( v + dot( v, C.yyy ) );
    vec3 x0 = v - i + dot( i, C.xxx );

    vec3 g = step( x0.yzx, x0.xyz );
    vec3 l = 1.0 - g;
    vec3 i1 = min( g.xyz, l.zxy );
    vec3 i2 = max( g.xyz, l.zxy );
    vec3 x1 = x0 - i1 + C.xxx;
    vec3 x2 = x0 - i2 + C.yyy;
    vec3 x3 = x0 - D.yyy;

    i = _m289( i );
    vec4 p = _perm( _perm( _perm(
               i.z + vec4( 0.0, i1.z, i2.z, 1.0 ) )
             + i.y + vec4( 0.0, i1.y, i2.y, 1.0 ) )
             + i.x + vec4( 0.0, i1.x, i2.x, 1.0 ) );

    // Gradients on a 7 x 7 grid over an octahedron.
    float n_ = 0.142857142857;
    vec3 ns = n_ * D.wyz - D.xzx;
    vec4 j = p - 49.0 * floor( p * ns.z * ns.z );
    vec4 x_ = floor( j * ns.z );
    vec4 y_ = floor( j - 7.0 * x_ );
    vec4 x = x_ * ns.x + ns.yyyy;
    vec4 y = y_ * ns.x + ns.yyyy;
    vec4 h = 1.0 - abs( x ) - abs( y );

    vec4 b0 = vec4( x.xy, y.xy );
    vec4 b1 = vec4( x.zw, y.zw );
    vec4 s0 = floor( b0 ) * 2.0 + 1.0;
    vec4 s1 = floor( b1 ) * 2.0 + 1.0;
    vec4 sh = -step( h, vec4( 0.0 ) );
    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
    vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;

    vec3 p0 = vec3( a0.xy, h.x );
    vec3 p1 = vec3( a0.zw, h.y );
    vec3 p2 = vec3( a1.xy, h.z );
    vec3 p3 = vec3( a1.zw, h.w );
    vec4 norm = _tis( vec4( dot( p0, p0 ), dot( p1, p1 ), dot( p2, p2 ), dot( p3, p3 ) ) );
    p0 *= norm.x;
    p1 *= norm.y;
    p2 *= norm.z;
    p3 *= norm.w;

    vec4 m = max( 0.6 - vec4( dot( x0, x0 ), dot( x1, x1 ), dot( x2, x2 ), dot( x3, x3 ) ), 0.0 );
    m = m * m;
    return 42.0 * dot( m * m, vec4( dot( p0, x0 ), dot( p1, x1 ), dot( p2, x2 ), dot( p3, x3 ) ) );
}

float fbm2( vec2 p )
{
    float sum = 0.0;
    float amp = 0.5;
    for( int k = 0; k < 5; ++k )
    {
        sum += amp * vnoise( p );
        p = ( rot2( 0.5 ) * p ) * 2.03 + 11.7;
        amp *= 0.5;
    }
    return sum / 0.96875;
}

float fbm3( vec3 p )
{
    float sum = 0.0;
    float amp = 0.5;
    for( int k = 0; k < 4; ++k )
    {
        sum += amp * snoise( p );
        p = p * 2.02 + vec3( 5.1, 1.7, 9.3 );
        amp *= 0.5;
    }
    return 0.5 + 0.5 * sum / 0.9375;
}

#include "luma.glsl"
