// Colour balance and saturation. param1..param3: red, green, blue shift; param4: saturation
// (-1 grey, 0 unchanged, 1 doubled).
uniform sampler2D frame;
uniform vec2 iResolution;
uniform vec4 iParam;

void main(void) {
    vec4 c = texture2D(frame, gl_FragCoord.xy / iResolution);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 s = mix(vec3(grey), c.rgb, 1.0 + iParam.w);
    gl_FragColor = vec4(clamp(s + iParam.xyz * 0.5, 0.0, 1.0), c.a);
}
