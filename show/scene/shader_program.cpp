// Building the scene's GLSL programs and the compute program, with their logs on standard
// output: a failed compile or link (or a log that mentions "error") gets the red banner and
// goes to the engine log too, so that it is seen in a headless run.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "platform/gl.h"
#include "show/scene/scene.h"

namespace {
constexpr int SHADER_LOG_SIZE = 3000;
constexpr int COMPUTE_LOG_SIZE = 7000;
constexpr const char* DASH_LINE = "------------------------------------ ";

// Colour only where a terminal shows it; a log file gets the plain text.
void console_colour(bool red) {
    static const bool terminal = isatty(fileno(stdout)) != 0;
    if (!terminal) return;
    std::fputs(red ? "\033[1;31m" : "\033[0m", stdout);
}

void print_line(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The log with the banner before it when `failed` or when it mentions "error".
void report(const std::string& what, const char* log, bool failed) {
    console_colour(false);
    const bool banner = failed || std::strstr(log, "error") != nullptr;
    if (banner) {
        console_colour(true);
        print_line(SHADER_ERROR_BANNER);
        log_line(("> show < " + what + " failed:").c_str());
        log_line(log);
    }
    print_line(log);
    console_colour(false);
}

void report_shader(uint32_t shader, const std::string& what) {
    char log[SHADER_LOG_SIZE] = {};
    GLint status = 0;
    if (shader) {
        glGetShaderInfoLog(shader, SHADER_LOG_SIZE, nullptr, log);
        glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    }
    report(what, log, status == 0);
}

// A missing source leaves the shader without one: its compile fails and says so.
uint32_t compile(GLenum kind, const std::optional<std::string>& text) {
    const GLuint shader = glCreateShader(kind);
    if (text) {
        const char* source = text->c_str();
        glShaderSource(shader, 1, &source, nullptr);
    }
    glCompileShader(shader);
    return shader;
}

void report_link(uint32_t program, const std::string& what) {
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status) return;
    char log[SHADER_LOG_SIZE] = {};
    glGetProgramInfoLog(program, SHADER_LOG_SIZE, nullptr, log);
    report(what + " link", log, true);
}
}  // namespace

void shader_program_init(ShaderProgram& program) {
    program.built = 0;
}

void shader_report_vertex_log(const ShaderProgram& program) {
    report_shader(program.vertex_shader, "vertex shader");
}

void shader_report_fragment_log(const ShaderProgram& program) {
    report_shader(program.fragment_shader, "fragment shader");
}

void show_shader_load(ShaderProgram& program, std::string vertex_file, std::string fragment_file) {
    program.built = 1;
    print_line("Vertex loading:" + vertex_file);
    print_line(DASH_LINE);
    const std::optional<std::string> vertex_text = shader_source_read(vertex_file);
    program.vertex_shader = compile(GL_VERTEX_SHADER, vertex_text);
    report_shader(program.vertex_shader, vertex_file);
    print_line("\n");
    print_line("Fragment loading" + fragment_file);
    print_line(DASH_LINE);
    const std::optional<std::string> fragment_text = shader_source_read(fragment_file);
    program.fragment_shader = compile(GL_FRAGMENT_SHADER, fragment_text);
    report_shader(program.fragment_shader, fragment_file);
    print_line("\n");
    program.program = glCreateProgram();
    glAttachShader(program.program, program.fragment_shader);
    glAttachShader(program.program, program.vertex_shader);
    glLinkProgram(program.program);
    report_link(program.program, fragment_file);
}

// The program half of compute_shader_load; the buffers and images follow in the resources.
void compute_program_build(ParticleSystem& system, const std::string& compute_file) {
    const std::optional<std::string> text = particle_source_read(system, compute_file);
    print_line("Computer shader: " + compute_file);
    system.program = glCreateProgram();
    const GLuint shader = compile(GL_COMPUTE_SHADER, text);
    glAttachShader(system.program, shader);
    glLinkProgram(system.program);
    char log[COMPUTE_LOG_SIZE] = {};
    glGetShaderInfoLog(shader, COMPUTE_LOG_SIZE, nullptr, log);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status) {
        print_line(log);
    } else {
        report(compute_file, log, true);
    }
    report_link(system.program, compute_file);
}
