// One point per particle: its position from the first storage buffer (the vertex array), its
// colour from the colour image. y is flipped for the read-back's row order.
#version 430 compatibility
uniform mat4 MVP;
uniform sampler2D PositionTexture;
uniform sampler2D ColorTexture;
uniform float ttime;
uniform float Invocation;
out vec4 tint;
void main() {
    int width = int(Invocation);
    ivec2 at = ivec2(gl_VertexID % width, gl_VertexID / width);
    vec4 p = gl_Vertex;
    vec4 c = texelFetch(ColorTexture, at, 0);
    vec4 clip = MVP * vec4(p.xyz, 1.0);
    clip.y = -clip.y;
    gl_Position = clip;
    gl_PointSize = 1.0 + step(0.9, fract(float(gl_VertexID) * 0.618)) * min(ttime, 1.0);
    tint = c * (0.6 + 0.4 * texelFetch(PositionTexture, at, 0).w);
}
