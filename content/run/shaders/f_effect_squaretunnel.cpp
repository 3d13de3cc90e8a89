// A square tunnel in neon bands; _Slider twists it.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
varying vec2 uv;
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    float r = max(abs(p.x), abs(p.y)) + 1e-3;
    float z = 0.5 / r + time;
    float tw = (0.3 + _Slider) * z;
    p = mat2(cos(tw), -sin(tw), sin(tw), cos(tw)) * p;
    float band = step(0.5, fract(z * 2.0));
    float edge = smoothstep(0.02, 0.0, abs(abs(p.x) - abs(p.y)));
    vec3 col = mix(vec3(0.1, 0.0, 0.2), vec3(0.0, 1.0, 0.6), band) + vec3(1.0, 0.3, 0.8) * edge;
    gl_FragColor = vec4(col * min(r * 2.0, 1.0), 1.0);
}
