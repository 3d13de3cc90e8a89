// Built with the others and drawn by no scene: a soft vignette in grey.
#version 120
uniform float time;
uniform vec3 resolution;
varying vec2 uv;
void main() {
    float v = 1.0 - length(uv - 0.5) * (1.2 + 0.1 * sin(time));
    gl_FragColor = vec4(vec3(v), 1.0);
}
