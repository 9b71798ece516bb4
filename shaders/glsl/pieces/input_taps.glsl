// The frame input under one field texel: four bilinear quarter-texel taps,
// each averaging a 2x2 block of the input, so together they cover the whole
// texel. Reads stay half a texel inside the picture, since a larger host
// texture holds other texels beyond it.
vec4 inputTap( sampler2D tex, vec2 uv, vec2 fieldTexel, vec2 maxUV, int k )
{
    vec2 o = fieldTexel * 0.25;
    vec2 taps[4] = vec2[4]( vec2( -o.x, -o.y ), vec2( o.x, -o.y ), vec2( -o.x, o.y ), vec2( o.x, o.y ) );
    vec2 h = 0.5 / vec2( textureSize( tex, 0 ) );
    return texture( tex, clamp( clamp( uv + taps[k], 0.0, 1.0 ) * maxUV, h, maxUV - h ) );
}
