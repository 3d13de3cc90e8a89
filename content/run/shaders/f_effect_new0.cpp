// Closing, first part: a field of stars rushing past; _Slider brightens them.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
uniform float _Slider2;
varying vec2 uv;
float hash(vec2 c) { return fract(sin(dot(c, vec2(12.9898, 78.233))) * 43758.5453); }
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    vec3 col = vec3(0.0, 0.0, 0.03);
    for (int layer = 0; layer < 3; ++layer) {
        float depth = fract(time * 0.15 + float(layer) / 3.0);
        vec2 q = p * (1.0 + 6.0 * (1.0 - depth)) * 6.0;
        vec2 cell = floor(q);
        float star = step(0.93, hash(cell + float(layer) * 17.0));
        float d = length(fract(q) - 0.5);
        col += star * smoothstep(0.12, 0.0, d) * depth * (1.0 + 4.0 * _Slider) * vec3(0.8, 0.9, 1.0);
    }
    col += 0.1 * _Slider2;
    gl_FragColor = vec4(col, 1.0);
}
