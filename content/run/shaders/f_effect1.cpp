// Rings spreading from two moving centres, their crests in interference.
#version 120
uniform float time;
uniform vec3 resolution;
varying vec2 uv;
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    vec2 a = vec2(sin(time * 0.5), cos(time * 0.4)) * 0.6;
    vec2 b = vec2(cos(time * 0.3), sin(time * 0.7)) * 0.6;
    float w = sin(length(p - a) * 24.0 - time * 4.0) + sin(length(p - b) * 20.0 - time * 3.0);
    vec3 col = mix(vec3(0.05, 0.1, 0.3), vec3(1.0, 0.85, 0.4), 0.5 + 0.25 * w);
    gl_FragColor = vec4(col, 1.0);
}
