// Negative of the frame.
uniform sampler2D frame;
uniform vec2 iResolution;

void main(void) {
    vec4 c = texture2D(frame, gl_FragCoord.xy / iResolution);
    gl_FragColor = vec4(vec3(1.0) - c.rgb, c.a);
}
