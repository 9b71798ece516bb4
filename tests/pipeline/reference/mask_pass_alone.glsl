#version 410 core
// The mask pass as it was drawn apart from the motion pass. Kept, unchanged
// but for this comment, as the reference the joint pass must reproduce.
// Mask and premultiplied luma of the frame input on the field grid.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
in vec2 uv;
out vec4 fragColor;

#include "luma.glsl"
#include "input_taps.glsl"

void main()
{
    int mode = int( maskMode + 0.5 );
    float maskSum = 0.0;
    float lumaSum = 0.0;
    for( int k = 0; k < 4; ++k )
    {
        vec4 c = inputTap( inputTexture, uv, fieldTexel, maxUV, k );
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
