// Two values per column of the field grid, four columns to a texel pair: the
// first target holds columns 4c and 4c+1 (rg, ba), the second 4c+2 and 4c+3.
// A pass that computes four neighbouring columns at once shares its taps
// among them, and a texel read carries all four channels it pays for.

// The two values of grid texel t, from the pair's targets.
vec2 quadColumnAt( sampler2D first, sampler2D second, ivec2 t )
{
    ivec2 q = ivec2( t.x >> 2, t.y );
    vec4 both = ( t.x & 2 ) == 0 ? texelFetch( first, q, 0 ) : texelFetch( second, q, 0 );
    return ( t.x & 1 ) == 0 ? both.rg : both.ba;
}
