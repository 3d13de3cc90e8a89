// A turning, zooming chequerboard in two colours.
#version 120
uniform float time;
uniform vec3 resolution;
varying vec2 uv;
void main() {
    vec2 p = (uv * 2.0 - 1.0) * vec2(resolution.x / resolution.y, 1.0);
    float a = time * 0.25;
    p = mat2(cos(a), -sin(a), sin(a), cos(a)) * p * (3.0 + 1.5 * sin(time * 0.4));
    vec2 cell = floor(p);
    float check = mod(cell.x + cell.y, 2.0);
    vec3 col = mix(vec3(0.9, 0.2, 0.5), vec3(0.1, 0.8, 0.7), check);
    col *= 0.75 + 0.25 * cos(3.0 * length(fract(p) - 0.5));
    gl_FragColor = vec4(col, 1.0);
}
