// The inertia low pass's kernel along one axis: a Gaussian of standard
// deviation 0.04 of the picture height (round on screen), 25 taps out to 2.5
// deviations, each a linear read between two texels.
#define INERTIA_TAPS 12

// Tap k of -INERTIA_TAPS .. INERTIA_TAPS: its offset in deviations.
float inertiaTapOffset( int k )
{
    return float( k ) / 4.8;
}

float inertiaTapWeight( int k )
{
    float x = inertiaTapOffset( k );
    return exp( -0.5 * x * x );
}
