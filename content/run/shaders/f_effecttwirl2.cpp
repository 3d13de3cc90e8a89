// Spiral arms winding out of the centre in green and gold; _Slider adds arms.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
varying vec2 uv;
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    float r = length(p) + 1e-3;
    float a = atan(p.y, p.x);
    float arms = 3.0 + floor(_Slider * 4.0);
    float s = sin(arms * a + 8.0 * log(r) - time * 1.5);
    vec3 col = mix(vec3(0.0, 0.35, 0.15), vec3(1.0, 0.8, 0.2), smoothstep(-0.2, 0.2, s));
    gl_FragColor = vec4(col * smoothstep(0.0, 0.15, r), 1.0);
}
