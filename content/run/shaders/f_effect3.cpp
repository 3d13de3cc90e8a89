// Cells around drifting points, each in its own colour, with dark borders.
#version 120
uniform float time;
uniform vec3 resolution;
varying vec2 uv;
// Two values in 0..1 per cell from multiplies and fract alone (cheaper than sines).
vec2 hash2(vec2 c) {
    vec3 q = fract(c.xyx * vec3(0.1313, 0.1717, 0.1919));
    q += dot(q, q.yzx + 19.19);
    return fract(vec2(q.x + q.y, q.y + q.z) * q.zx);
}
void main() {
    vec2 p = uv * vec2(resolution.x / resolution.y, 1.0) * 5.0;
    vec2 cell = floor(p);
    float best = 8.0, second = 8.0;
    vec2 owner = cell;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            vec2 c = cell + vec2(i, j);
            vec2 h = hash2(c);
            vec2 q = c + 0.5 + 0.4 * sin(time * 0.8 + 6.2831 * h);
            float d = length(q - p);
            if (d < best) { second = best; best = d; owner = c; }
            else if (d < second) second = d;
        }
    vec3 col = 0.5 + 0.5 * cos(6.2831 * (hash2(owner).x + vec3(0.0, 0.33, 0.67)));
    col *= smoothstep(0.0, 0.08, second - best);
    gl_FragColor = vec4(col, 1.0);
}
