// Output shaders on the GL context: window start, program build, the per-frame run through
// pixel-buffer pairs and the mix-point entry.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "gfx/pixel_ops.h"
#include "gfx/shaders/glshaders.h"
#include "platform/gl.h"

GlWindow gl_window;
uint32_t gl_programs[GLSHADER_ROWS];

namespace {
// Everything after "return;" never runs; the text is kept as the shaders were written against it.
constexpr const char* glshader_vertex_text =
    "uniform vec4 fpar[4];void main(void){gl_Position=gl_Vertex; return;"
    "vec3 d=normalize(fpar[1].xyz-fpar[0].xyz);"
    "vec3 r=normalize(cross(d,vec3(0.0,1.0,0.0)));vec3 u=cross(r,d);"
    "vec3 e=vec3(gl_Vertex.x*1.333,gl_Vertex.y,.75);"
    "gl_TexCoord[0].xyz=mat3(r,u,d)*e;gl_TexCoord[1]=vec4(.5)+gl_Vertex*.5;}";

constexpr int GL_INFO_LOG_MAX = 1024;

struct GlPipeline {
    bool ready = false;
    GLuint texture = 0;
    GLuint unpack[2] = {};
    GLuint pack[2] = {};
    int32_t width = 0, height = 0;  // pixels
    GLenum upload_format = GL_BGRA;
    size_t frame_bytes = 0;
    int32_t ping = 0;                  // 0 or 1, advanced at every run
    std::vector<uint32_t> blend_copy;  // the read-back result, writable for the mode blend
} gl_pipeline;

void sleep_one_ms() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Status and info log of one object; logs the failure under the row's name.
bool object_ok(int row, GLhandleARB object, GLenum status_kind) {
    GLint status = 0;
    glGetObjectParameterivARB(object, status_kind, &status);
    if (status) return true;
    char info[GL_INFO_LOG_MAX] = {};
    GLsizei length = 0;
    glGetInfoLogARB(object, GL_INFO_LOG_MAX, &length, info);
    log_line((std::string("shader: ") + glshaders_name(row) + " error: " + info).c_str());
    return false;
}

void release_pipeline() {
    GlPipeline& p = gl_pipeline;
    if (gl_window.context) {
        for (uint32_t program : gl_programs)
            if (program) glDeleteProgram(program);
        if (p.ready) {
            glDeleteBuffers(2, p.unpack);
            glDeleteBuffers(2, p.pack);
            glDeleteTextures(1, &p.texture);
        }
    }
    for (uint32_t& program : gl_programs) program = 0;
    p = GlPipeline{};
}

// Upload: the texture takes the frame of buffer `from`, and buffer `to` is refilled with
// `frame` for the next run.
void upload_frame(int from, int to, const uint32_t* frame) {
    GlPipeline& p = gl_pipeline;
    glActiveTexture(GL_TEXTURE0);  // the shaders' sampler reads unit 0
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, p.unpack[from]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, p.upload_format, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, p.unpack[to]);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), nullptr, GL_STREAM_DRAW);
    if (void* mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY)) {
        std::memcpy(mapped, frame, p.frame_bytes);
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void set_uniforms(GLuint program, int32_t show_time) {
    const GlShaderState& s = glshader_state;
    const float resolution[2] = {static_cast<float>(gl_pipeline.width),
                                 static_cast<float>(gl_pipeline.height)};
    const float mouse[2] = {static_cast<float>(s.mouse_x), static_cast<float>(s.mouse_y)};
    const float time = static_cast<float>(show_time) * 0.001f;
    float params[4];
    for (int i = 0; i < 4; ++i) params[i] = static_cast<float>(s.param[i]) * (1.0f / 512.0f);
    glUniform2fv(glGetUniformLocation(program, "iResolution"), 1, resolution);
    glUniform2fv(glGetUniformLocation(program, "iMouse"), 1, mouse);
    glUniform1fv(glGetUniformLocation(program, "iTime"), 1, &time);
    glUniform4fv(glGetUniformLocation(program, "iParam"), 1, params);
}

// The read-back result goes into the frame: copied at full level, else blended by the mix
// mode; then the frame moves toward the result by the level.
void mix_result(uint32_t* frame, const uint32_t* result) {
    GlPipeline& p = gl_pipeline;
    GlShaderState& s = glshader_state;
    const uint32_t* source = result;
    if (s.mix_level == 255) {
        std::memcpy(frame, result, p.frame_bytes);
    } else {
        // With reverse the mode writes its second frame too, which must not be the read-only
        // mapping; the frame gets the result in every mode.
        std::memcpy(p.blend_copy.data(), result, p.frame_bytes);
        uint32_t* second = p.blend_copy.data();
        engine_hooks.posteffects.frame_blend_mode(&frame, &second, s.mix_level, s.mix_fader, s.mix_dir, 0);
        source = second;
    }
    gfx_frame_blend(frame, source, s.mix_level, -1);
    if (s.capture_request.load() && s.capture_buffer) {
        std::memcpy(s.capture_buffer, result, p.frame_bytes);
        s.capture_request.store(0);
        s.capture_done.store(1);
    }
}
}  // namespace

int glshaders_init(int width, int height) {
    gl_shutdown();  // a second start replaces the first window
    log_line("> glshaders < init");
    if (!gl_window_create(gl_window, width, height)) {
        const std::string reason = gl_context_error();
        gl_window_destroy(gl_window);
        log_line("glwindow_init error");
        if (!reason.empty()) log_line(("gl: " + reason).c_str());
        return 0;
    }
    gl_publish_window(&gl_window);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return gl_window_swap(gl_window);
}

int glshaders_startup(int width, int height) {
    int up = 0;
    if (ini_has("glgpu")) {
        up = glshaders_init(width, height);
        if (!up) log_line("> glshaders < error - disabled");
    }
    ini_remove("glgpu");
    return up;
}

void gl_shutdown() {
    release_pipeline();
    gl_window_destroy(gl_window);
}

int gl_load_procs() {
    // GLEW loaded them with the context; a driver without one leaves its pointer null.
    const void* const entries[] = {
        reinterpret_cast<const void*>(glCreateProgram),     reinterpret_cast<const void*>(glCreateShader),
        reinterpret_cast<const void*>(glShaderSource),      reinterpret_cast<const void*>(glCompileShader),
        reinterpret_cast<const void*>(glAttachShader),      reinterpret_cast<const void*>(glLinkProgram),
        reinterpret_cast<const void*>(glUseProgram),        reinterpret_cast<const void*>(glUniform4fv),
        reinterpret_cast<const void*>(glUniform2fv),        reinterpret_cast<const void*>(glUniform1fv),
        reinterpret_cast<const void*>(glUniform1i),         reinterpret_cast<const void*>(glGetUniformLocation),
        reinterpret_cast<const void*>(glGetObjectParameterivARB), reinterpret_cast<const void*>(glGetInfoLogARB),
        reinterpret_cast<const void*>(glBindBuffer),        reinterpret_cast<const void*>(glBufferData),
        reinterpret_cast<const void*>(glMapBuffer),         reinterpret_cast<const void*>(glUnmapBuffer),
        reinterpret_cast<const void*>(glGenBuffers),        reinterpret_cast<const void*>(glDeleteBuffers),
        reinterpret_cast<const void*>(glDeleteShader),      reinterpret_cast<const void*>(glDeleteProgram),
    };
    for (const void* entry : entries)
        if (!entry) return 0;
    return 1;
}

int glshaders_pipeline_init(int width, int height) {
    release_pipeline();
    GlPipeline& p = gl_pipeline;
    if (!gl_window.context || width <= 0 || height <= 0 || !gl_load_procs()) {
        log_line("> glshaders < no output pipeline");
        p = GlPipeline{};
        return 0;
    }
    p.width = width;
    p.height = height;
    p.frame_bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    p.blend_copy.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    glGenTextures(1, &p.texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, p.upload_format, GL_UNSIGNED_BYTE, nullptr);
    glGenBuffers(2, p.unpack);
    glGenBuffers(2, p.pack);
    for (int i = 0; i < 2; ++i) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, p.unpack[i]);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), nullptr,
                      GL_STREAM_DRAW);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, p.pack[i]);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    p.ready = true;
    return 1;
}

void glshaders_output_start() {
    if (!glshaders_pipeline_init(screen_width, screen_height)) return;
    glshaders_load_list();
    const std::vector<uint32_t> cleared(
        static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height), 0);
    glshaders_prime_buffers(cleared.data());
}

int glshaders_build(int row, const char* fragment_text) {
    if (row < 0 || row >= GLSHADER_ROWS) return 0;
    if (!gl_pipeline.ready) {
        log_line((std::string("shader: ") + glshaders_name(row) + " error: no GL output pipeline").c_str());
        glshader_table[row].loaded = 0;
        return 0;
    }
    // A rebuilt row replaces its program; the old one would otherwise stay on the card.
    if (gl_programs[row]) glDeleteProgram(gl_programs[row]);
    const GLuint program = glCreateProgram();
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    const GLchar* vertex_text = glshader_vertex_text;
    const GLchar* fragment_source = fragment_text ? fragment_text : "";
    glShaderSource(vertex, 1, &vertex_text, nullptr);
    glShaderSource(fragment, 1, &fragment_source, nullptr);
    glCompileShader(vertex);
    glCompileShader(fragment);
    glAttachShader(program, fragment);
    glAttachShader(program, vertex);
    glLinkProgram(program);
    // Shader and program names share one handle space, which the object queries take.
    bool ok = object_ok(row, static_cast<GLhandleARB>(vertex), GL_OBJECT_COMPILE_STATUS_ARB);
    ok = object_ok(row, static_cast<GLhandleARB>(fragment), GL_OBJECT_COMPILE_STATUS_ARB) && ok;
    ok = object_ok(row, static_cast<GLhandleARB>(program), GL_OBJECT_LINK_STATUS_ARB) && ok;
    glDeleteShader(vertex);  // freed with the program
    glDeleteShader(fragment);
    if (!ok) {
        glDeleteProgram(program);
        gl_programs[row] = 0;
        glshader_table[row].loaded = 0;
        return 0;
    }
    gl_programs[row] = program;
    return 1;
}

void glshaders_run(int32_t show_time, uint32_t* frame, int no_mix) {
    GlPipeline& p = gl_pipeline;
    const int32_t row = glshader_state.current;
    if (!p.ready || row < 0 || row >= GLSHADER_ROWS || !gl_programs[row]) return;
    const GLuint program = gl_programs[row];
    glUseProgram(program);
    set_uniforms(program, show_time);

    p.ping = (p.ping + 1) & 1;
    const int k = p.ping, other = k ^ 1;
    upload_frame(k, other, frame);  // the texture shows the frame of the previous run

    glRects(-1, -1, 1, 1);

    glBindBuffer(GL_PIXEL_PACK_BUFFER, p.pack[k]);
    glReadPixels(0, 0, p.width, p.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, p.pack[other]);
    // The buffer read one run earlier: the transfer of this run overlaps the next frame.
    if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
        if (!no_mix) mix_result(frame, static_cast<const uint32_t*>(mapped));
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void glshaders_prime_buffers(const uint32_t* frame) {
    GlPipeline& p = gl_pipeline;
    if (!p.ready) return;
    // The read-back buffers take the frame itself, so the runs before the first drawn result
    // hand back the primed picture rather than whatever the window surface held.
    for (int i = 0; i < 2; ++i) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, p.unpack[i]);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), frame, GL_STREAM_DRAW);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, p.pack[i]);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), frame, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, p.upload_format, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void glshaders_apply(int mix_point, int32_t show_time, uint32_t* frame, int no_swap) {
    GlShaderState& s = glshader_state;
    if (!s.glshader_on || s.mix_point != mix_point) return;
    InputEvent view = input_event;  // the shader's mouse follows the real one
    input_fill_view(view, MOUSE_VIEW_TOOL);
    s.mouse_x = view.pointer_x;
    s.mouse_y = view.pointer_y;
    glshaders_store_params();
    glshaders_run(show_time, frame, no_swap);
    if (!no_swap) gl_window_swap(gl_window);
    sleep_one_ms();
}
