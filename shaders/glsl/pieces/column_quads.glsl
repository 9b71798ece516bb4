// Two values per column of the field grid, four columns to a texel pair: the
// first target holds columns 4c and 4c+1 (rg, ba), the second 4c+2 and 4c+3.
// A pass that computes four neighbouring columns at once shares its taps
// among them, and a texel read carries all four channels it pays for.

// The texel of the pair that holds column t.x.
ivec2 quadTexel( ivec2 t )
{
    return ivec2( t.x >> 2, t.y );
}

// Column t.x's two values, from the pair's texels at quadTexel( t ).
vec2 quadColumn( vec4 first, vec4 second, int x )
{
    vec4 both = ( x & 2 ) == 0 ? first : second;
    return ( x & 1 ) == 0 ? both.rg : both.ba;
}
