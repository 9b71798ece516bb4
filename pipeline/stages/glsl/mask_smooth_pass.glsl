#version 410 core
// Temporal smoothing of the mask field: small flicker is damped, real changes pass.
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
out vec4 fragColor;

void main()
{
    vec4 c = texelFetch( curTex, ivec2( gl_FragCoord.xy ), 0 );
    vec4 p = texelFetch( prevTex, ivec2( gl_FragCoord.xy ), 0 );
    vec4 a = clamp( amin + smoothstep( 0.06, 0.35, abs( c - p ) ), 0.0, 1.0 );
    // A selection, not a blend, so an uninitialised history cannot leak in
    // during warm-up.
    fragColor = warm > 0.5 ? p + ( c - p ) * a : c;
}
