// A colder plasma of crossing diagonal waves over a slowly rolling palette.
#version 120
uniform float time;
uniform vec3 resolution;
uniform float _Slider;
varying vec2 uv;
void main() {
    vec2 p = (uv - 0.5) * vec2(resolution.x / resolution.y, 1.0) * 6.0;
    float v = sin(p.x * 1.3 + time) * cos(p.y * 1.7 - time * 0.8);
    v += sin(length(p - vec2(sin(time * 0.3), cos(time * 0.2)) * 3.0) * 2.0 - time);
    v += _Slider * sin(p.x * p.y * 0.5);
    vec3 col = 0.5 + 0.5 * cos(v * 1.7 + time * 0.2 + vec3(4.0, 2.0, 0.0));
    gl_FragColor = vec4(col * vec3(0.6, 0.8, 1.0), 1.0);
}
