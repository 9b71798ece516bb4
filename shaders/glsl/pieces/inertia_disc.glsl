// The low pass of the spring displacement: nine golden-angle taps on a disc
// of radius 0.04 of the picture height, round on screen (aspYX: height over
// width); the centre weighs 2, the others 1, 10 in all.
vec2 inertiaDiscOffset( int k, float aspYX )
{
    float ang = 2.39996 * float( k );
    float r = k == 0 ? 0.0 : 0.04 * sqrt( float( k ) / 8.0 );
    return vec2( cos( ang ) * r * aspYX, sin( ang ) * r );
}

float inertiaDiscWeight( int k ) { return k == 0 ? 2.0 : 1.0; }
