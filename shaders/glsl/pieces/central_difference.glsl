// Differences of a scalar signal READ(q) between the taps e.x apart across p
// and e.y apart up and down: a gradient once divided by 2 e. (One line: GLSL
// 4.10 has no line continuation.)
#define FX_CENTRAL_DIFFERENCE( READ, p, e ) vec2( READ( ( p ) + vec2( ( e ).x, 0.0 ) ) - READ( ( p ) - vec2( ( e ).x, 0.0 ) ), READ( ( p ) + vec2( 0.0, ( e ).y ) ) - READ( ( p ) - vec2( 0.0, ( e ).y ) ) )
