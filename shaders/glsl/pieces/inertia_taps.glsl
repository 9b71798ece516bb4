// The inertia low pass's kernel along one axis: a Gaussian of standard
// deviation 0.04 of the picture height (round on screen), 25 taps out to 2.5
// deviations, each a linear read between two texels. Every texel of a row
// sees its taps at the same offsets, so they are found once, as texel steps.
#define INERTIA_TAPS 12

struct InertiaTap
{
    int n;    // the texel before the tap, counted from the texel the pass writes
    float f;  // the share of the texel after it
    float w;  // the Gaussian weight
};

// Tap k of -INERTIA_TAPS .. INERTIA_TAPS; `deviation` in texels along the axis.
InertiaTap inertiaTap( int k, float deviation )
{
    float x = float( k ) / 4.8;
    float offset = deviation * x;
    float n = floor( offset );
    return InertiaTap( int( n ), offset - n, exp( -0.5 * x * x ) );
}
