// Valid premultiplied colour whatever came before; the comparisons map NaN to 0.
vec4 validPM( vec4 o )
{
    float a = o.a >= 0.0 ? min( o.a, 1.0 ) : 0.0;
    vec3 rgb = mix( vec3( 0.0 ), min( o.rgb, vec3( a ) ), greaterThanEqual( o.rgb, vec3( 0.0 ) ) );
    return vec4( rgb, a );
}
