// Sine plasma in warm colours; _Slider speeds its bands.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
varying vec2 uv;
void main() {
    vec2 p = uv * vec2(resolution.x / resolution.y, 1.0) * 8.0;
    float t = time * (1.0 + 2.0 * _Slider);
    float v = sin(p.x + t) + sin((p.y + t) * 0.5) + sin((p.x + p.y + t) * 0.5);
    vec2 c = p + 2.0 * vec2(sin(t / 3.0), cos(t / 2.0));
    v += sin(sqrt(dot(c, c) + 1.0) + t);
    vec3 col = vec3(0.5 + 0.5 * sin(v * 3.14159), 0.3 + 0.3 * sin(v * 3.14159 + 2.0), 0.1);
    gl_FragColor = vec4(col, 1.0);
}
