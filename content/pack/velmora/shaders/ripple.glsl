// Rings running out from the mouse position. param1: strength, param2: ring spacing,
// param3: speed.
uniform sampler2D frame;
uniform vec2 iResolution;
uniform vec2 iMouse;
uniform float iTime;
uniform vec4 iParam;

void main(void) {
    vec2 p = gl_FragCoord.xy;
    vec2 d = p - iMouse;
    float r = length(d);
    float spacing = 8.0 + 56.0 * abs(iParam.y);
    float wave = sin(r / spacing * 6.2831853 - iTime * (2.0 + 8.0 * iParam.z));
    vec2 dir = r > 0.0 ? d / r : vec2(0.0);
    vec2 q = p + dir * wave * 12.0 * iParam.x;
    gl_FragColor = texture2D(frame, clamp(q / iResolution, vec2(0.0), vec2(1.0)));
}
