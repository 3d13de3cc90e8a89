// A round tunnel lit from the camera: the wall's normal points at the axis; _Slider bends it.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
varying vec2 uv;
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    p += 0.3 * _Slider * vec2(sin(time), cos(time * 0.7));
    float r = length(p) + 1e-3;
    float a = atan(p.y, p.x);
    vec2 t = vec2(a / 3.14159, 0.5 / r + time * 0.6);
    vec3 n = normalize(vec3(-p / r, 0.4));
    float grooves = 0.5 + 0.5 * sin(t.x * 3.14159 * 8.0) * sin(t.y * 12.0);  // whole turns: no seam
    float light = max(dot(n, normalize(vec3(0.3, 0.4, 1.0))), 0.0);
    vec3 col = vec3(0.35, 0.7, 1.0) * (0.25 + light) * (0.4 + 0.6 * grooves) * min(r * 2.0, 1.0);
    gl_FragColor = vec4(col, 1.0);
}
