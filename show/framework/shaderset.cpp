// The show's program table.
#include "show/framework/shaderset.h"

#include "platform/gl.h"

void shader_set_init(ShaderSet& set) {
    set.use_arb = 0;
    for (uint8_t& flag : set.program_flags) flag = 0;
}

void show_shader_bind(ShaderSet& set, int n) {
    if (set.use_arb) {
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, set.arb_programs[n]);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
    } else {
        glUseProgram(set.glsl_programs[n]);
    }
}

void show_shader_unbind(ShaderSet& set) {
    if (set.use_arb)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    else
        glUseProgram(0);
}

void show_shader_set_float(ShaderSet& set, int n, std::string name, float value) {
    // An empty entry has no uniforms; asking GL would only raise an error (and with no
    // program current, so would the set).
    const uint32_t program = set.glsl_programs[n];
    if (!program) return;
    glUniform1f(glGetUniformLocation(program, name.c_str()), value);
}
