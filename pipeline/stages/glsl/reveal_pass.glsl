#version 410 core
// Motion reveal at the input's size: the fading history, in r.
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

#include "luma.glsl"

void main()
{
    // Counting changed neighbours rejects single-pixel noise: three are
    // needed for any response and five for a full one.
    float n = 0.0;
    for( int j = -1; j <= 1; ++j )
    {
        for( int i = -1; i <= 1; ++i )
        {
            vec2 q = uv + vec2( float( i ), float( j ) ) * texel;
            vec4 c = texture( curTex, q );
            vec4 pq = texture( prevTex, q );
            float d = max( abs( luma( c.rgb ) - luma( pq.rgb ) ), 0.8 * abs( c.a - pq.a ) );
            if( d >= thr )
                n += 1.0;
        }
    }
    float raw = smoothstep( 2.5, 5.0, n ) * warm;

    // The history blurs slightly as it fades, so trails soften.
    float hb = 0.5 * texture( histTex, uv ).r
             + 0.125 * ( texture( histTex, uv + vec2( 2.0 * texel.x, 0.0 ) ).r
                       + texture( histTex, uv - vec2( 2.0 * texel.x, 0.0 ) ).r
                       + texture( histTex, uv + vec2( 0.0, 2.0 * texel.y ) ).r
                       + texture( histTex, uv - vec2( 0.0, 2.0 * texel.y ) ).r );
    float h = max( raw, hb * decay );
    fragColor = vec4( h, 0.0, 0.0, 1.0 );
}
