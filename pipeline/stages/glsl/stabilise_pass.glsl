#version 410 core
// Edge stabiliser: smooths the input's alpha over time at the input's own size.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

void main()
{
    // The whole texture, not 0..maxUV: the result keeps the input's layout.
    vec4 c = texture( inputTexture, uv );
    vec4 p = texture( prevTex, uv );

    // Jumps of 0.45 and more pass at once; small flicker is damped by amin.
    float k = clamp( amin + smoothstep( 0.1, 0.45, abs( c.a - p.a ) ), 0.0, 1.0 );
    float as = warm > 0.5 ? p.a + ( c.a - p.a ) * k : c.a;

    // Where the current alpha almost vanishes the last known colour stays
    // while the alpha fades. With no colour known yet, a faint pixel takes
    // its own: else it would stay black for as long as it stays faint.
    vec3 rgb = vec3( 0.0 );
    if( c.a > 0.02 )
        rgb = c.rgb / c.a;
    else if( p.a > 0.001 )
        rgb = p.rgb / p.a;
    else if( c.a > 0.0001 )
        rgb = c.rgb / c.a;

    fragColor = vec4( rgb * as, as );
}
