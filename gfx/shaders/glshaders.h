// Output shaders: the hidden GL window, fragment shaders run over a frame at one of eight
// mix points of the frame pipeline, their list file and their settings lines.
//
// Thread: everything runs on the core thread, which owns the GL context. The capture
// request and done flags are the exception: the shader tool may poll them from elsewhere.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gl_context.h"

struct ModuleCall;

constexpr int GLSHADER_ROWS = 64;
constexpr int GLSHADER_NAME_MAX = 259;     // characters of a list entry's file name
constexpr int GLSHADER_PARAM_LIMIT = 512;  // parameters run -512..512
constexpr const char* GLSHADER_FOLDER = "velmora\\shaders\\";

// Mix points, in the order of their option names.
enum : uint8_t {
    MIX_POINT_OUTPUT = 0,  // the composed output picture (mixer)
    MIX_POINT_MIX1 = 1,    // after fader 1..3 (mixer)
    MIX_POINT_MIX2 = 2,
    MIX_POINT_MIX3 = 3,
    MIX_POINT_SRC1 = 4,  // source slot 0..3's frame after it rendered (frame loop)
    MIX_POINT_SRC2 = 5,
    MIX_POINT_SRC3 = 6,
    MIX_POINT_SRC4 = 7,
};
constexpr const char* GLSHADER_MIX_POINTS = "output|mix1|mix2|mix3|src1|src2|src3|src4";
constexpr const char* GLSHADER_MIX_MODES =
    "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv";

struct GlShader {
    uint8_t loaded = 0;            // 1 when the file was read and its program built
    uint8_t key = 0;               // key letter, upper case
    std::string path;              // "velmora\shaders\" + name
    std::string name;              // the file name as the list writes it; the shader's name in settings
    int32_t params[4] = {};        // current param1..param4, -512..512
    int32_t start_params[4] = {};  // param1..param4 as the list gave them
};

struct GlShaderState {
    uint8_t glshader_on = 0;                  // an output shader is active
    int32_t count = 0;                        // rows loaded
    int32_t current = 0;                      // the current row, 0..count-1
    int32_t mix_level = 255;                  // 0..255; 255: the shader output replaces the frame
    uint8_t mix_point = 0;                    // 0..7, MIX_POINT_*
    uint8_t mix_fader = 0;                    // mix mode 0..9 of GLSHADER_MIX_MODES
    uint8_t mix_gen = 0;                      // generator selector; kept and saved, not used in mixing
    uint8_t mix_dir = 0;                      // 0 "up", 1 "down": the reverse flag of the mixing
    uint8_t selected = 0;                     // low byte of the current row
    int32_t mouse_x = 0;                      // 0..screen_width-1, the shader's iMouse
    int32_t mouse_y = 0;                      // 0..screen_height-1
    int32_t param[4] = {};                    // -512..512, the current row's parameters, passed as iParam
    uint8_t* capture_buffer = nullptr;        // one frame: where a requested capture goes
    std::atomic<int32_t> capture_request{0};  // set by the shader tool, cleared by the copy
    std::atomic<int32_t> capture_done{0};     // set by the copy, cleared by the shader tool
};

extern GlShader glshader_table[GLSHADER_ROWS];
extern GlShaderState glshader_state;
extern uint32_t gl_programs[GLSHADER_ROWS];  // program per row; 0 when none or its build failed
extern GlWindow gl_window;                   // the engine's GL window record

// ---- Window and context ----
// Creates the GL window and context (current on this thread), publishes the window for the
// show's 3D code and clears it. Logs "> glshaders < init"; on failure "glwindow_init error"
// and returns 0.
int glshaders_init(int width, int height);
// The core thread's GL step at start-up: with "glgpu" configured, glshaders_init (logging
// "> glshaders < error - disabled" when it fails); "glgpu" is removed in every case, so the
// output-shader path stays off. Returns 1 when the GL window exists.
int glshaders_startup(int width, int height);
// Releases the output-shader objects, then the window and context.
void gl_shutdown();

// ---- Output-shader pipeline ----
// 1 when the platform's GL loader holds every entry point the pipeline calls.
int gl_load_procs();
// Makes what runs need: the entry points, a texture of width x height, two upload and two
// read-back pixel buffers of one frame. Needs the context. Returns 1 or 0 (logged).
int glshaders_pipeline_init(int width, int height);
// What engine start-up does when it switches the output-shader path on (the function for
// engine_hooks.gfx.glshaders_load_list): the pipeline at the screen size, the shader list, and
// both buffer pairs primed with a cleared frame. Needs glshaders_init first.
void glshaders_output_start();
// Builds the program of a table row from the built-in vertex text and `fragment_text`.
// A failed compile or link is logged with its info log and leaves the row off. Returns 1
// when the program linked.
int glshaders_build(int row, const char* fragment_text);
// Runs the current program over `frame` (width x height 32-bit pixels of the pipeline). The
// frame comes back as the shader's output of the frame given two runs earlier; with
// `no_mix` the result is read back but the frame is left alone.
void glshaders_run(int32_t show_time, uint32_t* frame, int no_mix);
// Fills both upload and both read-back buffers (and the texture) with `frame`, so that the
// first runs find a defined picture.
void glshaders_prime_buffers(const uint32_t* frame);
// The pipeline's entry at a mix point: returns at once unless an output shader is on at
// that point; else takes the tool view's mouse, runs the shader and (unless `no_swap`)
// presents the GL window.
void glshaders_apply(int mix_point, int32_t show_time, uint32_t* frame, int no_swap);

// Below full mix level the result is mixed by engine_hooks.posteffects.frame_blend_mode and
// gfx_frame_blend (at mix_level 255 the copy alone decides).

// ---- Shader list and settings ----
// Resets the settings and loads "velmora\shaders\list.txt" with every shader it names.
void glshaders_load_list();
// Reads a row's file again and rebuilds its program; a missing file clears `loaded`.
void glshaders_reload(int row);
void glshaders_select(int row);
// A render worker may not touch the shader state the core thread reads: it asks for a row
// instead (an atomic store; the last request of a frame wins, -1 = none), and the core thread
// selects it at the start of its next frame, before any slot renders or output shader runs.
void glshaders_select_request(int row);
void glshaders_apply_request();
// The first loaded row below count with that key letter becomes current; none: no change.
void glshaders_select_by_key(uint8_t key);
const char* glshaders_name(int row);
void glshaders_load_params();   // current row's params -> the settings' param1..param4
void glshaders_store_params();  // and back
void glshaders_reset_params();  // both return to the row's start parameters
// One settings line "key,value" (the parameter line of a state script's shader group).
void glshaders_parse_line(std::string_view line);
// The twelve settings lines, each handed to `save`.
void glshaders_write_lines(void (*save)(const char* line, void* user), void* user);
// The same through a module call record: its parameter line, or its save callback.
void glshaders_parse_setting(const ModuleCall& call);
void glshaders_write_settings(const ModuleCall& call);
