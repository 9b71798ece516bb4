
// Text lines and a logo. Lines are measured in line heights: q.x from 0 to the
// line's width, q.y from 0 at the bottom to 1 at the top.
uniform sampler2D brandTex;
uniform vec4 brandRow[ 16 ];
uniform int brandLines;
uniform sampler2D brandLogo;
uniform vec4 brandLogoInfo;
uniform vec4 brandLogoPos;

// The array holds 16 rows; a larger count must not index past it.
float brandW( int k ) { return ( k >= 0 && k < brandLines && k < 16 ) ? brandRow[ k ].w : 0.0; }

float brandInk( int k, vec2 q )
{
    if( !( k >= 0 && k < brandLines && k < 16 ) ) return 0.0;
    vec4 row = brandRow[ k ];
    // Written as an inside test so a NaN coordinate reads as outside.
    if( !( q.x >= 0.0 && q.x <= row.w && q.y >= 0.0 && q.y <= 1.0 ) ) return 0.0;
    // Level 0: lines share one texture in bands, a coarser level would bleed them
    // together, and the read sits in a branch where derivatives are undefined.
    return textureLod( brandTex, vec2( q.x / max( row.w, 1e-4 ) * row.x, mix( row.z, row.y, q.y ) ), 0.0 ).r;
}

float brandText( int k, vec2 P, vec2 org, float h ) { return brandInk( k, ( P - org ) / h ); }

float brandL( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org, h ); }
float brandR( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org - vec2( brandW( k ) * h, 0.0 ), h ); }
float brandC( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org - vec2( brandW( k ) * h * 0.5, 0.0 ), h ); }

// Bold: the shifted copy grows away from the aligned edge, which stays in place.
float brandLB( int k, vec2 P, vec2 org, float h, float b )
{
    float t = brandL( k, P, org, h );
    if( b <= 0.0 ) return t;
    return max( t, brandL( k, P - vec2( b * 0.075 * h, 0.0 ), org, h ) );
}

float brandRB( int k, vec2 P, vec2 org, float h, float b )
{
    float t = brandR( k, P, org, h );
    if( b <= 0.0 ) return t;
    return max( t, brandR( k, P + vec2( b * 0.075 * h, 0.0 ), org, h ) );
}

bool brandHasLogo() { return brandLogoInfo.x > 0.5; }
bool brandWithText() { return brandHasLogo() && int( brandLogoInfo.z + 0.5 ) == 1; }
float brandLogoAsp() { return max( brandLogoInfo.y, 0.05 ); }

// The level is passed in: the logo is read inside per-pixel branches, where
// automatic derivatives are undefined on some drivers.
vec4 brandLogoPML( vec2 q, float lod )
{
    if( !brandHasLogo() ) return vec4( 0.0 );
    if( !( q.x >= 0.0 && q.x <= 1.0 && q.y >= 0.0 && q.y <= 1.0 ) ) return vec4( 0.0 );
    return textureLod( brandLogo, vec2( q.x, 1.0 - q.y ), lod ) * brandLogoInfo.w;
}

float brandLogoLod( float h )
{
    return max( 0.0, log2( max( brandLogoPos.w, 1.0 ) / max( h * resolution.y, 1.0 ) ) );
}

vec4 brandLogoPM( vec2 q ) { return brandLogoPML( q, 0.0 ); }

vec4 brandLogoAt( vec2 P, vec2 org, float h )
{
    return brandLogoPML( ( P - org ) / vec2( h * brandLogoAsp(), h ), brandLogoLod( h ) );
}

float brandLogoGap( float h )
{
    if( int( brandLogoInfo.z + 0.5 ) != 1 ) return 0.0;
    return h * 1.25 * brandLogoPos.z * brandLogoAsp() + h * 0.35;
}

vec4 brandLogoBeside( vec2 P, vec2 textOrg, float h )
{
    if( int( brandLogoInfo.z + 0.5 ) != 1 ) return vec4( 0.0 );
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 org = vec2( textOrg.x - brandLogoGap( h ), textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt( P, org, lh );
}

vec4 brandLogoAfter( vec2 P, vec2 textOrg, float h, float textW )
{
    if( int( brandLogoInfo.z + 0.5 ) != 1 ) return vec4( 0.0 );
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 org = vec2( textOrg.x + textW + h * 0.35, textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt( P, org, lh );
}

// Screen-anchored logo over a finished premultiplied colour.
vec4 brandScreen( vec4 c, vec2 uv )
{
    int pl = int( brandLogoInfo.z + 0.5 );
    if( !brandHasLogo() || pl < 2 ) return c;

    float A = ASPECT();
    float h = 0.16 * brandLogoPos.z;
    float w = h * brandLogoAsp();
    if( w > 0.92 * A )
    {
        h = h * 0.92 * A / w;
        w = 0.92 * A;
    }

    float m = 0.045;
    vec2 org;
    if( pl == 2 )      org = vec2( m, 1.0 - m - h );
    else if( pl == 3 ) org = vec2( A - m - w, 1.0 - m - h );
    else if( pl == 4 ) org = vec2( m, m );
    else if( pl == 5 ) org = vec2( A - m - w, m );
    else               org = vec2( ( A - w ) * 0.5, ( 1.0 - h ) * 0.5 );
    org += brandLogoPos.xy * vec2( A, 1.0 );

    vec4 l = brandLogoAt( toP( uv ), org, h );
    return l + c * ( 1.0 - l.a );
}
