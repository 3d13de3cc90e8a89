// Closing, an unscheduled part: vertical bars that slide at different speeds.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
uniform float _Slider2;
varying vec2 uv;
void main() {
    float lane = floor(uv.y * 12.0);
    float x = fract(uv.x * 6.0 + time * (0.2 + 0.05 * lane) * (1.0 + _Slider));
    vec3 col = mix(vec3(0.1, 0.1, 0.1), vec3(0.9, 0.5 + 0.4 * _Slider2, 0.1), step(0.5, x));
    gl_FragColor = vec4(col, 1.0);
}
