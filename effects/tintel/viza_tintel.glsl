

// ---------------------------------------------------------------- VIZA helpers
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP( uv ); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM( uv ); float a = s4.a; vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3( 0.0 ); float L = luma( s );

// Straight source colour; the library clamps the coordinate, so borders repeat.
vec3 S( vec2 p ) { return srcRGB( p ); }
float LU( vec2 p ) { return luma( srcRGB( p ) ); }
float tick( float r ) { return floor( time * r ); }
float grain( float amt ) { return ( hash21( gl_FragCoord.xy + fract( time * 13.7 ) * 97.0 ) - 0.5 ) * amt; }

// Branch-free; the 1e-10 terms give hue and saturation 0 for grey and black.
vec3 rgb2hsv( vec3 c )
{
    vec4 K = vec4( 0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0 );
    vec4 p = mix( vec4( c.b, c.g, K.w, K.z ), vec4( c.g, c.b, K.x, K.y ), step( c.b, c.g ) );
    vec4 q = mix( vec4( p.x, p.y, p.w, c.r ), vec4( c.r, p.y, p.z, p.x ), step( p.x, c.r ) );
    float d = q.x - min( q.w, q.y );
    return vec3( abs( q.z + ( q.w - q.y ) / ( 6.0 * d + 1e-10 ) ), d / ( q.x + 1e-10 ), q.x );
}

vec3 hsv2rgb( vec3 c )
{
    vec3 p = abs( fract( c.xxx + vec3( 0.0, 2.0 / 3.0, 1.0 / 3.0 ) ) * 6.0 - 3.0 );
    return c.z * mix( vec3( 1.0 ), clamp( p - 1.0, 0.0, 1.0 ), c.y );
}

vec3 hueRGB( float h, float sat ) { return hsv2rgb( vec3( fract( h ), sat, 1.0 ) ); }

float contrastF( float v, float c ) { return clamp( ( v - 0.5 ) * ( 1.0 + 2.0 * c ) + 0.5, 0.0, 1.0 ); }

// Sobel on luma over a 3 x 3 grid spaced r pixels apart.
float edgeMag( vec2 uv, float r )
{
    vec2 d = r / resolution;
    float tl = LU( uv + vec2( -d.x, d.y ) );
    float tc = LU( uv + vec2( 0.0, d.y ) );
    float tr = LU( uv + vec2( d.x, d.y ) );
    float ml = LU( uv + vec2( -d.x, 0.0 ) );
    float mr = LU( uv + vec2( d.x, 0.0 ) );
    float bl = LU( uv + vec2( -d.x, -d.y ) );
    float bc = LU( uv + vec2( 0.0, -d.y ) );
    float br = LU( uv + vec2( d.x, -d.y ) );
    float gx = ( tr + 2.0 * mr + br ) - ( tl + 2.0 * ml + bl );
    float gy = ( tl + 2.0 * tc + tr ) - ( bl + 2.0 * bc + br );
    return length( vec2( gx, gy ) );
}

// Ring blur of straight colour, radius r pixels: centre weight 2, eight
// directions at full (weight 1) and half radius (weight 1.5); 2 + 8 x 2.5 = 22.
vec3 blurR( vec2 uv, float r )
{
    vec3 acc = S( uv ) * 2.0;
    for( int i = 0; i < 8; ++i )
    {
        float ang = float( i ) * 0.785398 + 0.39;
        vec2 d = vec2( cos( ang ), sin( ang ) ) / resolution;
        acc += S( uv + d * r );
        acc += S( uv + d * r * 0.5 ) * 1.5;
    }
    return acc / 22.0;
}

// Cellular distances: x nearest feature point, y second nearest.
vec2 vor( vec2 q )
{
    vec2 cell = floor( q );
    float d1 = 9.0;
    float d2 = 9.0;
    for( int j = -1; j <= 1; ++j )
    {
        for( int i = -1; i <= 1; ++i )
        {
            vec2 id = cell + vec2( float( i ), float( j ) );
            float d = length( id + hash22( id ) - q );
            if( d < d1 )
            {
                d2 = d1;
                d1 = d;
            }
            else if( d < d2 )
            {
                d2 = d;
            }
        }
    }
    return vec2( d1, d2 );
}

// Relief, blend back to the source, premultiply and guard.
vec4 finish( vec3 col, float alpha, vec2 uv )
{
    vec4 o = srcPM( uv );
    vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3( 0.0 );
    vec3 v = clamp( vol3D( clamp( col, 0.0, 1.0 ), uv, Volume_3D ), 0.0, 1.0 );
    vec3 c = mix( orig, v, Mix );
    float aa = mix( o.a, clamp( alpha, 0.0, 1.0 ), Mix );
    return safePM( vec4( c * aa, aa ) );
}
// ---------------------------------------------------------------- end VIZA helpers

void main()
{
    SETUP
    // Chromatic fringe: red from up-right, blue from down-left.
    vec2 o = vec2( 0.006, 0.003 ) * Shift;
    vec3 c = vec3( S( uv + o ).r, S( uv ).g, S( uv - o ).b );

    // Vertical two-hue tint.
    vec3 grd = mix( hueRGB( Hue_Bottom, 0.5 ), hueRGB( Hue_Top, 0.45 ), uv.y );
    vec3 col = mix( c, c * grd * 1.3, 0.55 );

    // Whitening haze plus a soft glow; may exceed 1 until the finish step.
    col = mix( col, vec3( 1.0 ), Haze * 0.22 ) + blurR( uv, 12.0 ) * Haze * 0.2;

    fragColor = finish( col, a, uv );
}
