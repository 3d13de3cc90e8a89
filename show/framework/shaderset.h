// The show's table of GPU programs by number. Nothing stores a program id into it, so in the
// show every entry stays 0: binding selects no program and only the unbind has an effect.
// Thread: core thread (GL context).
#pragma once
#include <cstdint>
#include <string>

constexpr int SHADER_SET_SIZE = 128;

struct ShaderSet {
    uint32_t arb_programs[SHADER_SET_SIZE] = {};   // ARB fragment program ids by number
    uint32_t glsl_programs[SHADER_SET_SIZE] = {};  // GLSL program ids by number
    uint8_t use_arb = 0;                           // numbers name ARB programs instead of GLSL ones
    uint8_t program_flags[SHADER_SET_SIZE] = {};   // cleared at construction, otherwise unused
};

void shader_set_init(ShaderSet& set);
// Makes program n (0..127) current.
void show_shader_bind(ShaderSet& set, int n);
void show_shader_unbind(ShaderSet& set);
// Sets float uniform `name` of GLSL program n to `value`; program n must be current.
void show_shader_set_float(ShaderSet& set, int n, std::string name, float value);
