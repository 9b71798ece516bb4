#version 410 core
uniform sampler2D inputTexture;
uniform vec2 maxUV;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture( inputTexture, uv * maxUV ); }
