#version 410 core
// The pass as it read every tap through the filter. Kept, unchanged but for
// this comment, as the reference the texel reads must reproduce.
// The tracking signal's differences at each field texel, for the physics
// update's window: across the texel on each axis, one texel either side (a
// gradient once divided by two texels), and from the frame before (a
// derivative once divided by the interval). Stored at full float precision,
// so a linear read of them is, up to rounding, the same difference of linear
// reads of the signal.
uniform sampler2D fieldTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
in vec2 uv;
out vec4 fragColor;

// Tracking signal: the soft mask plus a quarter of the luma, so the flow also
// follows texture inside the silhouette.
float signalNow( vec2 p )
{
    vec4 m = texture( fieldTex, p );
    return 0.75 * m.g + 0.25 * m.a;
}

// The same signal one frame earlier, kept with the spring velocity.
float signalPrev( vec2 p )
{
    vec4 m = texture( physVTex, p );
    return 0.75 * m.b + 0.25 * m.a;
}

#include "central_difference.glsl"

void main()
{
    fragColor = vec4( FX_CENTRAL_DIFFERENCE( signalNow, uv, fieldTexel ), signalNow( uv ) - signalPrev( uv ), 0.0 );
}
