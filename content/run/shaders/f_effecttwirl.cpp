// Stripes twisted around the centre, tighter inside; _Slider sets the twist.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
varying vec2 uv;
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    float r = length(p);
    float a = (2.0 + 4.0 * _Slider) * exp(-r * 1.5) * sin(time * 0.5);
    p = mat2(cos(a), -sin(a), sin(a), cos(a)) * p;
    float stripes = 0.5 + 0.5 * sin(p.x * 30.0 + time * 2.0);
    vec3 col = mix(vec3(0.05, 0.0, 0.1), vec3(0.9, 0.95, 1.0), stripes) * (1.0 - 0.4 * r);
    gl_FragColor = vec4(col, 1.0);
}
