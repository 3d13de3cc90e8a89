// Closing, second part: three glowing blobs that merge and part.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
uniform float _Slider2;
varying vec2 uv;
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    float f = 0.0;
    for (int i = 0; i < 3; ++i) {
        float k = float(i) * 2.094;
        vec2 c = 0.6 * vec2(sin(time * 0.7 + k), cos(time * 0.5 + k * 1.3));
        f += 0.12 / (dot(p - c, p - c) + 0.01);
    }
    float edge = smoothstep(0.9, 1.1, f);
    vec3 col = mix(vec3(0.02, 0.0, 0.08), vec3(1.0, 0.3 + 0.5 * _Slider, 0.6 + 0.3 * _Slider2), edge);
    gl_FragColor = vec4(col + 0.05 * f * vec3(0.3, 0.1, 0.5), 1.0);
}
