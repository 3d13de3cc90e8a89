// Engine globals and start-up: the working resolution, the engine frame buffers, the option
// flags read from the configuration, the engine value table, the file-name time stamp and
// engine_init.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/picture.h"

// ---- Process-wide: set by the entry before any engine thread starts, then read-only ----
extern int32_t screen_width;   // pixels, start 640; the entry sets it from the resolution keys
extern int32_t screen_height;  // pixels, start 480
extern std::string working_dir;  // current folder at start-up (engine_init)
// The working resolutions the engine makes. Above them the frame buffers alone outgrow
// memory; below them kernels that halve or step across a row meet rows of no width.
constexpr int32_t SCREEN_WIDTH_MIN = 320, SCREEN_WIDTH_MAX = 4096;
constexpr int32_t SCREEN_HEIGHT_MIN = 200, SCREEN_HEIGHT_MAX = 2160;

// ---- Engine frame buffers ----
// A frame is screen_width x screen_height 32-bit pixels (blue, green, red, spare byte), rows
// top-down. Every engine frame buffer is one row taller, so that kernels reading one row past
// the end stay inside it. The buffers are allocated once and never freed; their pointers move
// between these globals through swap_frame_buffers. Render workers write only the buffers of
// their own slot and channel.
constexpr int FRAME_SCRATCH_COUNT = 6;   // indexed by slot
constexpr int FRAME_CHANNEL_COUNT = 4;   // frame_scratch2, frame_scratch3: indexed by channel
constexpr int FRAME_STORE_COUNT = 8;
constexpr int FRAME_BUFFER_TOTAL = 27;
constexpr int CHANNEL_BUFFER_COUNT = 9;  // 0-3 this frame's slot pictures, 4-7 the previous, 8 mixer

extern uint32_t* frame_current;  // the work frame that modules and effects read and write
extern uint32_t* frame_main;     // where frame_current points after start-up
extern uint32_t* frame_output;   // the composed output that the displays show
extern uint32_t* frame_mixer_a;
extern uint32_t* frame_mixer_b;
extern uint32_t* frame_mixer_c;
extern uint32_t* frame_scratch[FRAME_SCRATCH_COUNT];    // output of posteffect kernels, scratch of sources
extern uint32_t* frame_scratch2[FRAME_CHANNEL_COUNT];   // second per-channel scratch
extern uint32_t* frame_scratch3[FRAME_CHANNEL_COUNT];   // third per-channel scratch
extern uint32_t* frame_store[FRAME_STORE_COUNT];        // stored frames of the mixer and the render source
// Slot pictures: entry k is the render target of slot k's thread (faders_init makes them).
extern uint32_t* channel_buffers[CHANNEL_BUFFER_COUNT];

// Bytes of one engine frame buffer: screen_width * 4 * (screen_height + 1).
size_t frame_buffer_bytes();
// One zero-filled, counted frame buffer of frame_buffer_bytes(). Returns 0 (logged, *frame
// null) on failure. The mixer's back frame and the channel buffers use it too.
int frame_buffer_alloc(uint32_t** frame);
// Gives back one buffer made by frame_buffer_alloc and sets *frame null; a null or foreign
// pointer is left alone.
void frame_buffer_free(uint32_t** frame);
// Allocates the 27 engine frame buffers. Returns false when any allocation failed (each
// failure logged; start-up must not go on into null buffers).
bool frame_buffers_alloc();
// True when all 27 engine frame buffers exist.
bool frame_buffers_complete();
// Exchanges the two frame pointers. Any thread, on its own buffers.
void swap_frame_buffers(uint32_t** a, uint32_t** b);

// ---- Option flags and settings, zeroed and filled by engine_init on the core thread ----
enum : int8_t { DISPLAY_NONE = -1, DISPLAY_OUTPUT = 0, DISPLAY_GUI = 1 };

struct EngineOptions {
    int8_t display_role_primary;    // DISPLAY_NONE, DISPLAY_OUTPUT or DISPLAY_GUI
    int8_t display_role_secondary;  // DISPLAY_NONE, DISPLAY_OUTPUT or DISPLAY_GUI
    uint8_t gui_present;            // a display shows the GUI
    uint8_t gui_single_display;     // the GUI is the only display
    uint8_t gui_windowed_mode;      // "gui_windowed": the GUI in a window, no second display
    int32_t output_width;           // output mode, pixels (320..2560 when set by key)
    int32_t output_height;          // output mode, pixels (200..1920 when set by key)
    uint8_t output_nostretch;       // "output_mode_nostretch"
    uint8_t output_keep_aspect;     // "output_mode_keep_aspect"
    int32_t output_aspect_margin;   // pixels left and right of the kept-aspect picture
    int32_t output_aspect_right;    // right edge of the kept-aspect picture, pixels
    int32_t output_scanline_first;  // first output row, 0..screen_height-1
    int32_t output_scanline_last;   // last output row, 0..screen_height-1
    uint8_t fixed_step_mode;        // "fps25": clocks in fixed steps; toggled by the core thread
    uint8_t no_frame_limit;         // "fps_nolimit"
    int32_t fps_max;                // frame limit, 1..99, default 50
    int32_t output_shift_x;         // wrap-around shift of the solo view, 0..screen_width-1
    int32_t output_shift_y;         // 0..screen_height-1
    uint8_t gl_output_on;           // GL output-shader path ("glgpu" still present)
    uint8_t info_show;              // "info_show": info overlay on
    uint8_t interactive_mode;       // "interactive": keys and MIDI reach the engine
    uint8_t norecord;               // "norecord": no record file at shutdown
    uint8_t quadra_raw;             // "quadra_raw"
    uint8_t app_switch_on;          // "app_switch_on": task switching allowed
    uint8_t mac_keyb;               // "mac_keyb": keyboard layout
    uint8_t master_with_fx_on;      // slot 3 renders with its own posteffects
    uint8_t master_last_on;         // fader 3 runs after the master stage
    uint8_t master_with_fx_start;   // master_with_fx_on as configured at start-up
    uint8_t master_last_start;      // master_last_on as configured at start-up
    int32_t fps_video;              // frames per second of fixed steps, 1..1000, default 25
    int32_t saveavi_split_seconds;  // 1..999, default 60
    int32_t render_thread_count;    // 0, 2, 4, or 255 = decide by the processor count
    uint8_t render_opti_disp;       // "render_opti_disp"
    uint8_t mmx_on;                 // always 1
    uint8_t timeline_midi_start_play;  // a MIDI start message restarts the timeline
    float fps_current;              // frames per second of the last frame (engine_tick)
};
extern EngineOptions engine_options;

// Frame rates of the frames run, summed, and their count: the frame loop adds one a pass; the
// shutdown and the about box show the average (core thread).
extern float fps_sum;
extern int32_t fps_frames;

// ---- Flags the shell writes and lower layers read ----
// The engine has loaded and the frame loop is about to run: the UI thread queues events and
// keys, and the MIDI clock is taken. Set and cleared by the shell's core thread.
extern std::atomic<uint8_t> windows_ready;
// GPU choice of the command line: 1 "fgpu" (the default), 0 "sgpu". Set by the entry before
// any other thread starts, read-only afterwards.
extern uint8_t fast_gpu;

// ---- Show-wide state reset by engine_init (core thread) ----
extern int32_t music_kind;         // -1 no music, 0 a stream plays, 1 a tracker module plays
extern int32_t music_last_order;   // last logged tracker position, -1 none
extern int32_t music_last_row;
extern uint8_t screen_mode;        // GUI screen mode 0..8 (0 output); written by the GUI panels
extern Picture output_shader;      // "output_shader" picture, 32-bit at the working resolution, else empty

// ---- Engine values: named int32 settings reached by state scripts, records and MIDI ----
using EngineValueParse = int32_t (*)(std::string_view text, int32_t min, int32_t max);
using EngineValuePrint = void (*)(int32_t value, std::string& out);

struct EngineValue {
    const char* name;        // value name; null ends the table
    int32_t* value;          // the value (a field of mixer_state, core/mixer_state.h)
    int32_t last_value;      // last recorded value; -1 until engine_init
    int32_t min, max;        // allowed range
    EngineValueParse parse;  // text to value; null = integer clamped to [min, max]
    EngineValuePrint print;  // value to text; null = decimal
};

constexpr int ENGINE_VALUE_COUNT = 124;
extern EngineValue engine_values[ENGINE_VALUE_COUNT + 1];

// Parse functions of "fader_rotate_pos", "fader2_rotate_pos", "fader3_rotate_pos": the
// clamped integer also sets that fader's running rotation (mixer_state).
int32_t fader_rotate_pos_parse(std::string_view text, int32_t min, int32_t max);
int32_t fader2_rotate_pos_parse(std::string_view text, int32_t min, int32_t max);
int32_t fader3_rotate_pos_parse(std::string_view text, int32_t min, int32_t max);

// A fader map by number (clamped to the maps) or by key name; an unknown name logs
// "fadermap %s not found" and gives 0. min and max are not used.
int32_t fadermap_find(std::string_view text, int32_t min, int32_t max);
// The key name of fader map `index` (empty when there is none).
void fadermap_name(int32_t index, std::string& out);

// ---- Time stamp of snapshot, combo and export file names: DDMMYY-HHMMSS ----
std::string timestamp_text();
std::string timestamp_text_at(const std::tm& local);

// Engine start-up from the configuration lines, on the core thread before sources_load.
// Returns false when the engine frame buffers, the graphics library's tables or the channel
// buffers could not be made (engine_init_failure says which); the caller ends start-up
// with a fatal error.
bool engine_init();
// Why the last engine_init returned false, for the shell's fatal message; empty otherwise.
extern std::string engine_init_failure;

// Back to the start values and no frame buffers (tests only; leaks nothing).
void engine_reset_for_test();
// Every core table (configuration, registry, slots, engine, hooks, clocks, input, log) and the
// clock mode back to program start (tests only).
void core_reset_for_test();
