// Julia set whose constant walks a circle; _Slider zooms in.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
varying vec2 uv;
void main() {
    vec2 z = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0) * (1.4 - 0.9 * _Slider);
    vec2 c = 0.7885 * vec2(cos(time * 0.21), sin(time * 0.21));
    float n = 0.0;
    for (int i = 0; i < 24; ++i) {
        z = vec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y) + c;
        if (dot(z, z) > 16.0) break;
        n += 1.0;
    }
    float s = n / 24.0;
    vec3 col = 0.5 + 0.5 * cos(6.2831 * (s + vec3(0.0, 0.15, 0.3)) + time * 0.3);
    gl_FragColor = vec4(col * s, 1.0);
}
