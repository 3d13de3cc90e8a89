// Closing, last part: a sun sinking into a striped sea while the sky darkens (its time runs
// from -30 to 50).
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
uniform float _Slider2;
varying vec2 uv;
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    float dusk = clamp((time + 30.0) / 80.0, 0.0, 1.0);
    vec3 sky = mix(vec3(1.0, 0.55, 0.3), vec3(0.05, 0.02, 0.15), dusk) * (1.0 - 0.3 * p.y);
    vec2 sun = vec2(0.0, 0.6 - 0.9 * dusk);
    float disc = smoothstep(0.32, 0.3, length(p - sun));
    vec3 col = mix(sky, vec3(1.0, 0.85 - 0.3 * _Slider, 0.4), disc);
    if (p.y < -0.1) {
        float waves = step(0.5, fract((p.y + 0.1) * 20.0 / (0.2 - p.y) + time * 0.5));
        col = mix(sky * 0.4, vec3(0.9, 0.5, 0.3) * (1.0 - dusk * 0.8), waves * 0.5) + 0.05 * _Slider2;
    }
    gl_FragColor = vec4(col, 1.0);
}
