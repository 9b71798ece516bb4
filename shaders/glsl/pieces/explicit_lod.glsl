// Reads with an explicit level: these sit in divergent branches and loops,
// where implicit derivatives are undefined (the targets have no mipmaps).
vec4 at( sampler2D t, vec2 p ) { return textureLod( t, p, 0.0 ); }

bool finite4( vec4 v ) { return !any( isnan( v ) ) && !any( isinf( v ) ); }
