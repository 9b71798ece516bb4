
// ---------------------------------------------------------------- composition
// 1 while the main pass draws into the debris canvas: the debris stage copies
// the canvas to the output unchanged wherever no piece can reach, so it must
// already hold what the debris render would write there.
uniform float fxDebrisCanvas;

#include "valid_pm.glsl"

void main()
{
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;

#if FX_GENERIC_INERTIA
    // The effect rides the body with lag and overshoot; the displacement is
    // low-passed so the body moves as one piece.
    if( Inertia > 0.0 )
    {
        // Low-passed once for the frame on the field grid; without this
        // frame's low pass there is nothing to apply.
        vec2 Dm = fxInertiaPre > 0.5 ? texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg : vec2( 0.0 );
        float dl = length( Dm );
        if( dl > 0.02 ) Dm *= 0.02 / dl;
        // No micro-jitter at rest.
        Dm *= smoothstep( 0.0015, 0.005, dl );
        fxUV = i_uv - Dm * Inertia * maxUV;
    }
#endif

    fxMainZent();

#if FX_MAKE_3D
    // Lit at the undisplaced coordinate, so the relief stays on the body.
    if( Studio_3D > 0.001 )
        fragColor = make3DPM( fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7 );
#endif

#if FX_MOTION_REVEAL
    // Still parts show the untouched source at its undisplaced place.
    if( Motion_Mode > 0.5 && Motion > 0.001 )
    {
        float mv = smoothstep( 0.02, 0.5, texture( revealField, i_uv ).r );
        // Motion is clamped: beyond 0..1 the blend would extrapolate past both colours.
        fragColor = mix( srcPM( uv0 ), fragColor, mix( 1.0, mv, clamp( Motion, 0.0, 1.0 ) ) );
    }
#endif

#if FX_BRAND
    fragColor = brandScreen( fragColor, uv0 );
#endif

    if( fxDebrisCanvas > 0.5 )
        fragColor = validPM( fragColor );
}
