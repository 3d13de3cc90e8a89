// Full-screen quad of the show's shader scenes. The read-back stores GL's bottom row first and
// the engine shows that row on top, so the picture's y runs downwards here.
#version 120
varying vec2 uv;
void main() {
    uv = vec2(gl_MultiTexCoord0.x, 1.0 - gl_MultiTexCoord0.y);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
