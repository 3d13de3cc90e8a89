// A tunnel of rings with holes cut in its wall: the dark beyond shows through.
#version 120
uniform float time;
uniform vec3 resolution;
varying vec2 uv;
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    float r = length(p) + 1e-3;
    float a = atan(p.y, p.x) + time * 0.2;
    float depth = 0.4 / r + time * 1.2;
    vec2 cell = fract(vec2(a * 8.0 / 6.28318, depth * 2.0)) - 0.5;
    float hole = step(0.3, length(cell));
    vec3 wall = mix(vec3(0.9, 0.4, 0.1), vec3(1.0, 0.9, 0.6), 0.5 + 0.5 * sin(depth * 6.0));
    vec3 col = wall * hole * min(r * 1.8, 1.0) + vec3(0.0, 0.02, 0.08) * (1.0 - hole);
    gl_FragColor = vec4(col, 1.0);
}
