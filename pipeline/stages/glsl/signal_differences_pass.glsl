#version 410 core
// The tracking signal's differences at each field texel, for the physics
// update's window: across the texel on each axis, one texel either side (a
// gradient once divided by two texels), and from the frame before (a
// derivative once divided by the interval). Stored at full float precision,
// so a linear read of them is, up to rounding, the same difference of linear
// reads of the signal. Every read lies on a texel centre and is read as that
// texel, the border texel standing in beyond the edge. Beside them, the body
// velocity and the mask of the texel, which the update averages around each
// texel: one linear read of both instead of one of each.
uniform sampler2D fieldTex;
uniform sampler2D physVTex;
uniform sampler2D physTex;
layout( location = 0 ) out vec4 fragColor;
layout( location = 1 ) out vec4 neighbourOut;

// Tracking signal: the soft mask plus a quarter of the luma, so the flow also
// follows texture inside the silhouette.
float signalNow( ivec2 t )
{
    vec4 m = texelFetch( fieldTex, clamp( t, ivec2( 0 ), textureSize( fieldTex, 0 ) - 1 ), 0 );
    return 0.75 * m.g + 0.25 * m.a;
}

// The same signal one frame earlier, kept with the spring velocity.
float signalPrev( ivec2 t )
{
    vec4 m = texelFetch( physVTex, t, 0 );
    return 0.75 * m.b + 0.25 * m.a;
}

void main()
{
    ivec2 t = ivec2( gl_FragCoord.xy );
    vec2 across = vec2( signalNow( t + ivec2( 1, 0 ) ) - signalNow( t - ivec2( 1, 0 ) ),
                        signalNow( t + ivec2( 0, 1 ) ) - signalNow( t - ivec2( 0, 1 ) ) );
    vec4 m = texelFetch( fieldTex, t, 0 );
    fragColor = vec4( across, ( 0.75 * m.g + 0.25 * m.a ) - signalPrev( t ), 0.0 );
    neighbourOut = vec4( texelFetch( physTex, t, 0 ).rg, m.g, 0.0 );
}
