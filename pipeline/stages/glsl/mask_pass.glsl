#version 410 core
// Mask and premultiplied luma of the frame input on the field grid.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
in vec2 uv;
out vec4 fragColor;

#include "luma.glsl"

void main()
{
    // Each bilinear quarter-texel tap averages a 2x2 block of the input, so
    // the four together cover the whole field texel.
    vec2 o = fieldTexel * 0.25;
    vec2 taps[4] = vec2[4]( vec2( -o.x, -o.y ), vec2( o.x, -o.y ), vec2( -o.x, o.y ), vec2( o.x, o.y ) );
    // Half a texel inside the picture: a larger host texture holds other texels beyond it.
    vec2 h = 0.5 / vec2( textureSize( inputTexture, 0 ) );
    int mode = int( maskMode + 0.5 );
    float maskSum = 0.0;
    float lumaSum = 0.0;
    for( int k = 0; k < 4; ++k )
    {
        vec4 c = texture( inputTexture, clamp( clamp( uv + taps[k], 0.0, 1.0 ) * maxUV, h, maxUV - h ) );
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
        float y = luma( s );
        float m;
        if( mode == 1 )
            m = c.a >= 1e-4 ? smoothstep( lumaKey - 0.04, lumaKey + 0.04, y ) : 0.0;
        else if( mode == 2 )
            m = 1.0;
        else
            m = c.a;
        maskSum += m;
        lumaSum += y * c.a;
    }
    fragColor = vec4( maskSum * 0.25, 0.0, 0.0, lumaSum * 0.25 );
}
