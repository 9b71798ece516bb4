#version 410 core
// One quad per tile of the output, drawn instanced: a tile whose list holds
// no piece collapses to a point and draws nothing, so the render pass runs
// only where a piece can reach; the copy pass before it gave every other
// pixel the effect's picture. uv is the full-screen quad's at each pixel.
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
uniform usampler2D tileTex;
uniform vec2 outSize;  // the output in pixels
uniform float tileSize;
out vec2 uv;

void main()
{
    int columns = textureSize( tileTex, 0 ).x;
    ivec2 t = ivec2( gl_InstanceID % columns, gl_InstanceID / columns );
    uvec4 bits = texelFetch( tileTex, t, 0 );
    uv = min( ( vec2( t ) + vUV ) * tileSize, outSize ) / outSize;
    gl_Position = ( bits.x | bits.y | bits.z ) != 0u ? vec4( uv * 2.0 - 1.0, 0.0, 1.0 ) : vec4( -2.0, -2.0, 0.0, 1.0 );
}
