#version 410 core
// Low pass of the spring displacement, done once per frame for large outputs
// instead of per pixel in the main program.
uniform sampler2D physTex;
uniform float aspYX;
in vec2 uv;
out vec4 fragColor;

void main()
{
    // Nine golden-angle taps on a disc of radius 0.04 of the picture height,
    // round on screen; the weights sum to 10.
    vec2 acc = vec2( 0.0 );
    float wsum = 0.0;
    for( int k = 0; k < 9; ++k )
    {
        float ang = 2.39996 * float( k );
        float r = k == 0 ? 0.0 : 0.04 * sqrt( float( k ) / 8.0 );
        vec2 o = vec2( cos( ang ) * r * aspYX, sin( ang ) * r );
        float wt = k == 0 ? 2.0 : 1.0;
        acc += wt * texture( physTex, clamp( uv + o, 0.0, 1.0 ) ).ba;
        wsum += wt;
    }
    fragColor = vec4( acc / wsum, 0.0, 1.0 );
}
