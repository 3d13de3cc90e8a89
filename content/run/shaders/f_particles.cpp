// The particle's colour as the vertex stage tinted it.
#version 430 compatibility
in vec4 tint;
void main() {
    gl_FragColor = vec4(tint.rgb, 1.0);
}
