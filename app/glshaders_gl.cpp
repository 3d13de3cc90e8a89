// Output shaders on the GL context: window start, program build, the per-frame run through
// pixel-buffer pairs and the mix-point entry.
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/glshaders.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"

// Runs one fragment shader over the program's frames on the graphics card and brings the pixels
// back into main memory. glshaders_startup opens the window and its context, and
// glshaders_output_start builds the texture and buffers, then loads the shader list and primes the
// buffers. After that glshaders_apply drives each frame: glshaders_run uploads, draws and reads
// back, and mix_result blends the outcome into the caller's frame. The steps share gl_window,
// gl_programs and gl_pipeline, and glshaders_build and glshaders_run refuse to work until the
// pipeline is ready.
GlWindow gl_window;
// One linked program per shader row; 0 means the row has none, and glshaders_run then leaves the
// frame as it is.
uint32_t gl_programs[GLSHADER_ROWS];

// Both blend hooks may stay null; mix_result tests each before the call and simply leaves out that
// blend.
void (*glshaders_frame_blend_mode_hook)(uint32_t*, uint32_t*, int, int, int, int) = nullptr;
void (*glshaders_gfx_frame_blend_hook)(uint32_t*, const uint32_t*, int, int) = nullptr;

namespace {
// Everything after "return;" never runs; the text is kept as the shaders were written against it.
constexpr const char* glshader_vertex_text =
    "uniform vec4 fpar[4];void main(void){gl_Position=gl_Vertex; return;"
    "vec3 d=normalize(fpar[1].xyz-fpar[0].xyz);"
    "vec3 r=normalize(cross(d,vec3(0.0,1.0,0.0)));vec3 u=cross(r,d);"
    "vec3 e=vec3(gl_Vertex.x*1.333,gl_Vertex.y,.75);"
    "gl_TexCoord[0].xyz=mat3(r,u,d)*e;gl_TexCoord[1]=vec4(.5)+gl_Vertex*.5;}";

constexpr int GL_INFO_LOG_MAX = 1024;

// The shader entry points, fetched by name.
struct GlProcs {
    PFNGLCREATEPROGRAMPROC create_program;
    PFNGLCREATESHADERPROC create_shader;
    PFNGLSHADERSOURCEPROC shader_source;
    PFNGLCOMPILESHADERPROC compile_shader;
    PFNGLATTACHSHADERPROC attach_shader;
    PFNGLLINKPROGRAMPROC link_program;
    PFNGLUSEPROGRAMPROC use_program;
    PFNGLUNIFORM4FVPROC uniform4fv;
    PFNGLUNIFORM2FVPROC uniform2fv;
    PFNGLUNIFORM1FVPROC uniform1fv;
    PFNGLUNIFORM1IPROC uniform1i;
    PFNGLGETUNIFORMLOCATIONPROC get_uniform_location;
    PFNGLGETOBJECTPARAMETERIVARBPROC get_object_parameteriv;
    PFNGLGETINFOLOGARBPROC get_info_log;
} gl_procs;

// The objects and entry points of the output pipeline. Assigning GlPipeline{} nulls the entry
// points too, so release_pipeline can tell from delete_program whether programs can be deleted at
// all.
struct GlPipeline {
    bool ready = false;
    GLuint texture = 0;
    // The two pairs work in opposite phase: in a run one buffer is used by the card while the
    // other is filled or read by the program.
    GLuint unpack[2] = {};
    GLuint pack[2] = {};
    int32_t width = 0, height = 0;  // pixels
    // BGRA bytes match 32-bit pixels held as 0xAARRGGBB on a little-endian machine, so frames go
    // up and come back without reordering.
    GLenum upload_format = GL_BGRA;
    size_t frame_bytes = 0;
    int32_t ping = 0;                  // 0 or 1, advanced at every run
    std::vector<uint32_t> blend_copy;  // the read-back result, writable for the mode blend
    PFNGLBINDBUFFERPROC bind_buffer;
    PFNGLBUFFERDATAPROC buffer_data;
    PFNGLMAPBUFFERPROC map_buffer;
    PFNGLUNMAPBUFFERPROC unmap_buffer;
    PFNGLGENBUFFERSPROC gen_buffers;
    PFNGLDELETEBUFFERSPROC delete_buffers;
    PFNGLDELETESHADERPROC delete_shader;
    PFNGLDELETEPROGRAMPROC delete_program;
} gl_pipeline;

// Looks up one entry point and stores it even when it is null. The false result ends an && chain
// of fetches, so the entries after a missing one are not looked up.
template <typename F>
bool fetch(F& entry, const char* name) {
    entry = reinterpret_cast<F>(gl_proc_address(name));
    return entry != nullptr;
}

void sleep_one_ms() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Status and info log of one object; logs the failure under the row's name.
bool object_ok(int row, GLhandleARB object, GLenum status_kind) {
    GLint status = 0;
    gl_procs.get_object_parameteriv(object, status_kind, &status);
    if (status) return true;
    // Zero-filled, so the text appended to the log line is terminated even if the driver writes
    // nothing.
    char info[GL_INFO_LOG_MAX] = {};
    GLsizei length = 0;
    gl_procs.get_info_log(object, GL_INFO_LOG_MAX, &length, info);
    log_line((std::string("shader: ") + glshaders_name(row) + " error: " + info).c_str());
    return false;
}

// Deletes the GL objects and resets the record, also when nothing was built. Without a context the
// names are only forgotten, since GL calls need one. All programs go as well, so the rows must be
// built again after a new pipeline.
void release_pipeline() {
    GlPipeline& p = gl_pipeline;
    if (gl_window.context) {
        if (p.delete_program)
            for (uint32_t program : gl_programs)
                if (program) p.delete_program(program);
        if (p.ready) {
            p.delete_buffers(2, p.unpack);
            p.delete_buffers(2, p.pack);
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
    p.bind_buffer(GL_PIXEL_UNPACK_BUFFER, p.unpack[from]);
    // With an unpack buffer bound, the null pointer is an offset of 0 into that buffer and not a
    // missing image.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, p.upload_format, GL_UNSIGNED_BYTE, nullptr);
    p.bind_buffer(GL_PIXEL_UNPACK_BUFFER, p.unpack[to]);
    // Passing null data gives the buffer new storage, so mapping it need not wait for the card to
    // finish with the old contents.
    p.buffer_data(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), nullptr, GL_STREAM_DRAW);
    if (void* mapped = p.map_buffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY)) {
        std::memcpy(mapped, frame, p.frame_bytes);
        p.unmap_buffer(GL_PIXEL_UNPACK_BUFFER);
    }
    // Unbound again because a buffer left here would turn the client pointers of later texture
    // uploads into offsets.
    p.bind_buffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

// Sends the shader inputs; the program must already be in use, because glUniform calls act on the
// current one. A uniform the shader lacks has location -1, which GL ignores.
void set_uniforms(GLuint program, int32_t show_time) {
    const GlShaderState& s = glshader_state;
    const float resolution[2] = {static_cast<float>(gl_pipeline.width),
                                 static_cast<float>(gl_pipeline.height)};
    const float mouse[2] = {static_cast<float>(s.mouse_x), static_cast<float>(s.mouse_y)};
    // Milliseconds become seconds: a show_time of 2500 gives 2.5.
    const float time = static_cast<float>(show_time) * 0.001f;
    float params[4];
    // Parameters are scaled so that 512 becomes 1.0; a stored 128 reaches the shader as 0.25.
    for (int i = 0; i < 4; ++i) params[i] = static_cast<float>(s.param[i]) * (1.0f / 512.0f);
    gl_procs.uniform2fv(gl_procs.get_uniform_location(program, "iResolution"), 1, resolution);
    gl_procs.uniform2fv(gl_procs.get_uniform_location(program, "iMouse"), 1, mouse);
    gl_procs.uniform1fv(gl_procs.get_uniform_location(program, "iTime"), 1, &time);
    gl_procs.uniform4fv(gl_procs.get_uniform_location(program, "iParam"), 1, params);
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
        // Mode 7 writes into its second frame, which must not be the read-only mapping.
        std::memcpy(p.blend_copy.data(), result, p.frame_bytes);
        if (glshaders_frame_blend_mode_hook)
            glshaders_frame_blend_mode_hook(frame, p.blend_copy.data(), s.mix_level, s.mix_fader, s.mix_dir,
                                            0);
        source = p.blend_copy.data();
    }
    if (glshaders_gfx_frame_blend_hook) glshaders_gfx_frame_blend_hook(frame, source, s.mix_level, -1);
    // The capture takes the shader's own result, before any blend. The done flag is set last, so
    // whoever sees it finds the buffer filled.
    if (s.capture_request.load() && s.capture_buffer) {
        std::memcpy(s.capture_buffer, result, p.frame_bytes);
        s.capture_request.store(0);
        s.capture_done.store(1);
    }
}
}  // namespace

// Opens the window with its context and shows a first picture. Returns 0 when the window can't be
// created, else what the swap returns.
int glshaders_init(int width, int height) {
    gl_shutdown();  // a second start replaces the first window
    log_line("> glshaders < init");
    if (!gl_window_create(gl_window, width, height)) {
        // The reason is fetched before the window is destroyed, so the clean-up can't replace it.
        const std::string reason = gl_context_error();
        gl_window_destroy(gl_window);
        log_line("glwindow_init error");
        if (!reason.empty()) log_line(("gl: " + reason).c_str());
        return 0;
    }
    gl_publish_window(&gl_window);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear colour affects only later clears, so a second clear is needed to put red on the
    // surface before the swap.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return gl_window_swap(gl_window);
}

// Starts the GL window only if the "glgpu" key exists; its value is not looked at. The key is
// removed in either case, and a failed start returns 0.
int glshaders_startup(int width, int height) {
    int up = 0;
    if (ini_has("glgpu")) {
        up = glshaders_init(width, height);
        if (!up) log_line("> glshaders < error - disabled");
    }
    ini_remove("glgpu");
    return up;
}

// The pipeline goes first because deleting its objects needs the context that the window holds.
void gl_shutdown() {
    release_pipeline();
    gl_window_destroy(gl_window);
}

// Returns 1 only when every shader entry point was found; glshaders_pipeline_init gives up
// otherwise.
int gl_load_procs() {
    GlProcs& g = gl_procs;
    return fetch(g.create_program, "glCreateProgram") && fetch(g.create_shader, "glCreateShader") &&
           fetch(g.shader_source, "glShaderSource") && fetch(g.compile_shader, "glCompileShader") &&
           fetch(g.attach_shader, "glAttachShader") && fetch(g.link_program, "glLinkProgram") &&
           fetch(g.use_program, "glUseProgram") && fetch(g.uniform4fv, "glUniform4fv") &&
           fetch(g.uniform2fv, "glUniform2fv") && fetch(g.uniform1fv, "glUniform1fv") &&
           fetch(g.uniform1i, "glUniform1i") && fetch(g.get_uniform_location, "glGetUniformLocation") &&
           fetch(g.get_object_parameteriv, "glGetObjectParameterivARB") &&
           fetch(g.get_info_log, "glGetInfoLogARB");
}

// Builds the texture and both buffer pairs for one frame size, replacing an earlier pipeline and
// its programs. Without a context, with a size of 0 or less or with an entry point missing, it
// logs a line, leaves the pipeline not ready and returns 0.
int glshaders_pipeline_init(int width, int height) {
    release_pipeline();
    GlPipeline& p = gl_pipeline;
    if (!gl_window.context || width <= 0 || height <= 0 || !gl_load_procs() ||
        !fetch(p.bind_buffer, "glBindBuffer") || !fetch(p.buffer_data, "glBufferData") ||
        !fetch(p.map_buffer, "glMapBuffer") || !fetch(p.unmap_buffer, "glUnmapBuffer") ||
        !fetch(p.gen_buffers, "glGenBuffers") || !fetch(p.delete_buffers, "glDeleteBuffers") ||
        !fetch(p.delete_shader, "glDeleteShader") || !fetch(p.delete_program, "glDeleteProgram")) {
        log_line("> glshaders < no output pipeline");
        p = GlPipeline{};
        return 0;
    }
    p.width = width;
    p.height = height;
    // Four bytes a pixel, widened before multiplying so the product isn't formed in int: 1280 x
    // 720 gives 3686400.
    p.frame_bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    p.blend_copy.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    glGenTextures(1, &p.texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // No unpack buffer is bound here, so the null pointer only reserves the texture's storage.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, p.upload_format, GL_UNSIGNED_BYTE, nullptr);
    p.gen_buffers(2, p.unpack);
    p.gen_buffers(2, p.pack);
    for (int i = 0; i < 2; ++i) {
        p.bind_buffer(GL_PIXEL_UNPACK_BUFFER, p.unpack[i]);
        p.buffer_data(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), nullptr,
                      GL_STREAM_DRAW);
        p.bind_buffer(GL_PIXEL_PACK_BUFFER, p.pack[i]);
        p.buffer_data(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), nullptr, GL_STREAM_READ);
    }
    p.bind_buffer(GL_PIXEL_UNPACK_BUFFER, 0);
    p.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    p.ready = true;
    return 1;
}

// The pipeline must come before the list, since glshaders_build refuses a row while it is not
// ready. The buffers are then primed with an all-zero frame so the first runs have defined
// contents.
void glshaders_output_start() {
    if (!glshaders_pipeline_init(screen_width, screen_height)) return;
    glshaders_load_list();
    const std::vector<uint32_t> cleared(
        static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height), 0);
    glshaders_prime_buffers(cleared.data());
}

// Compiles and links one row's program and returns 1 on success. The row's old program is deleted
// before the new one is tried, so a failed build leaves the row empty. A null text is compiled as
// an empty shader.
int glshaders_build(int row, const char* fragment_text) {
    if (row < 0 || row >= GLSHADER_ROWS) return 0;
    if (!gl_pipeline.ready) {
        log_line((std::string("shader: ") + glshaders_name(row) + " error: no GL output pipeline").c_str());
        glshader_table[row].loaded = 0;
        return 0;
    }
    // A rebuilt row replaces its program; the old one would otherwise stay on the card.
    if (gl_programs[row]) gl_pipeline.delete_program(gl_programs[row]);
    const GLuint program = gl_procs.create_program();
    const GLuint vertex = gl_procs.create_shader(GL_VERTEX_SHADER);
    const GLuint fragment = gl_procs.create_shader(GL_FRAGMENT_SHADER);
    const GLchar* vertex_text = glshader_vertex_text;
    const GLchar* fragment_source = fragment_text ? fragment_text : "";
    gl_procs.shader_source(vertex, 1, &vertex_text, nullptr);
    gl_procs.shader_source(fragment, 1, &fragment_source, nullptr);
    gl_procs.compile_shader(vertex);
    gl_procs.compile_shader(fragment);
    gl_procs.attach_shader(program, fragment);
    gl_procs.attach_shader(program, vertex);
    gl_procs.link_program(program);
    // Shader and program names share one handle space, which the object queries take.
    bool ok = object_ok(row, static_cast<GLhandleARB>(vertex), GL_OBJECT_COMPILE_STATUS_ARB);
    // The query stands before "&& ok" so that it runs, and logs its error, even when an earlier
    // object failed.
    ok = object_ok(row, static_cast<GLhandleARB>(fragment), GL_OBJECT_COMPILE_STATUS_ARB) && ok;
    ok = object_ok(row, static_cast<GLhandleARB>(program), GL_OBJECT_LINK_STATUS_ARB) && ok;
    gl_pipeline.delete_shader(vertex);  // freed with the program
    gl_pipeline.delete_shader(fragment);
    if (!ok) {
        gl_pipeline.delete_program(program);
        gl_programs[row] = 0;
        glshader_table[row].loaded = 0;
        return 0;
    }
    gl_programs[row] = program;
    return 1;
}

// Draws with the current row's program and mixes in a result that lags by two runs. After priming,
// run 1 stores frame A in unpack[0], run 2 draws A and reads it into pack[0], and run 3 maps
// pack[0] and mixes A's result. With no_mix set the buffers still advance but the frame is not
// changed.
void glshaders_run(int32_t show_time, uint32_t* frame, int no_mix) {
    GlPipeline& p = gl_pipeline;
    const int32_t row = glshader_state.current;
    if (!p.ready || row < 0 || row >= GLSHADER_ROWS || !gl_programs[row]) return;
    const GLuint program = gl_programs[row];
    gl_procs.use_program(program);
    set_uniforms(program, show_time);

    p.ping = (p.ping + 1) & 1;
    const int k = p.ping, other = k ^ 1;
    upload_frame(k, other, frame);  // the texture shows the frame of the previous run

    // The vertex shader passes positions through, so these corners are clip coordinates and the
    // rectangle fills the viewport.
    glRects(-1, -1, 1, 1);

    p.bind_buffer(GL_PIXEL_PACK_BUFFER, p.pack[k]);
    // With a pack buffer bound the pixels go to offset 0 of it, so the call need not wait for the
    // drawing to finish.
    glReadPixels(0, 0, p.width, p.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    p.bind_buffer(GL_PIXEL_PACK_BUFFER, p.pack[other]);
    // The buffer read one run earlier: the transfer of this run overlaps the next frame.
    if (const void* mapped = p.map_buffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
        if (!no_mix) mix_result(frame, static_cast<const uint32_t*>(mapped));
        p.unmap_buffer(GL_PIXEL_PACK_BUFFER);
    }
    p.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
}

// Fills both buffer pairs and the texture with one picture, which must hold width x height pixels
// of the pipeline's size.
void glshaders_prime_buffers(const uint32_t* frame) {
    GlPipeline& p = gl_pipeline;
    if (!p.ready) return;
    // The read-back buffers take the frame itself, so the runs before the first drawn result
    // hand back the primed picture rather than whatever the window surface held.
    for (int i = 0; i < 2; ++i) {
        p.bind_buffer(GL_PIXEL_UNPACK_BUFFER, p.unpack[i]);
        p.buffer_data(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), frame, GL_STREAM_DRAW);
        p.bind_buffer(GL_PIXEL_PACK_BUFFER, p.pack[i]);
        p.buffer_data(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(p.frame_bytes), frame, GL_STREAM_READ);
    }
    p.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    // unpack[1] is still bound from the loop, so the texture is filled from that buffer.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, p.upload_format, GL_UNSIGNED_BYTE, nullptr);
    p.bind_buffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

// Called with the number of a mix point; it acts only when shaders are on and that point is the
// chosen one. no_swap also goes to the run as no_mix, so such a call neither changes the frame nor
// shows the window.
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
