// The shaders tool: see shaders.h.
#include "tools/shaders.h"

#include <cstring>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/frame_ops.h"
#include "gfx/shaders/glshaders.h"
#include "guikit/core/window.h"
#include "sources/page_builder.h"

// Runs the shaders tool by answering the messages handed to shaders_tool. Loading allocates a
// screen-sized preview buffer and lends it to the GL output through glshader_state; unloading
// withdraws the pointer and frees the memory. Each render asks for a capture and shows one once
// the done flag is up, so the picture arrives through flags rather than a direct call. The GUI
// message rebuilds both pages, whose widgets point straight into the same glshader_state that the
// input and button handlers change.
GuiWindow shaders_pages[2];

namespace {

uint8_t shaders_block = 0;  // nothing reads it
// Owned here; glshader_state.capture_buffer only borrows it. Null means there is nothing to show,
// and render then clears the frame.
uint8_t* preview = nullptr;
size_t preview_bytes = 0;
// Shared by every shaders_list_name call, so a returned name lasts only until the next call.
char name_text[SHADERS_NAME_CELLS + 1];

constexpr const char* HELP = "^HELP^";

constexpr const char* POINTS[] = {"#00#OUTPUT",       " #01#MIX~1~ ",     " #05#MIX~2~ ",     " #00#MIX~3~ ",
                                  " #40#SRC~1~#00# ", " #50#SRC~2~#00# ", " #60#SRC~3~#00# ", " #f7#SRC~4~#00# "};
constexpr const char* FADERS[] = {"CRS", "LUM", "LSH", "COL", "ADD", "ADS", "DIF", "OFF", "LMC", "LCI"};

PageBuilder builders[2];  // one per page: binding copies their records

// Both pages bind to the same state addresses, so a value changed on one page is also the value
// behind the other.
void build_page(int n) {
    GlShaderState& s = glshader_state;
    constexpr int32_t L = GLSHADER_PARAM_LIMIT;
    const PageWidget rows[] = {
        // The selector lists every loaded shader; the window's copy is taken at binding.
        PageList{1, 1, &s.selected, s.count, shaders_list_name},
        PageButton{38, 1, "#09#~133~reload~134~", shaders_reload_button, ""},
        PageText{1, 3, "#02#point~166~"},
        PageSpinner{8, 3, &s.mix_point, POINTS},
        PageToggleTexts{36, 3, &s.glshader_on, "#05#shaders~166~#05#~160~~161~", "#0a#shaders~166~#01#~162~~163~",
                   HELP},
        PageFader{1, 5, 5, nullptr, &s.mix_level, 0, 255, 8, "^HELP"},
        PageValue{2, 13, "#02#~169~~167~~170~level", &s.mix_level, 0, 255, HELP},
        PageSpinner{7, 5, &s.mix_fader, FADERS},
        PageToggleTexts{7, 7, &s.mix_dir, "#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~", ""},
        PageGenerator{7, 9, 3, 4, &s.mix_gen, HELP},
        PagePad{21, 5, &s.param[0], &s.param[1], -L, L, -L, L, shaders_pad_background, HELP},
        PageFader{30, 5, 3, "#02#p 1", &s.param[0], -L, L, 8, "^DESC^"},
        PageFader{34, 5, 3, "#02#p 2", &s.param[1], -L, L, 8, "^DESC^"},
        PageFader{39, 5, 3, "#02#p 3", &s.param[2], -L, L, 8, "^DESC^"},
        PageFader{43, 5, 3, "#02#p 4", &s.param[3], -L, L, 8, "^DESC^"},
        PageButton{43, 15, "#09#~133~r~134~", shaders_reset_button, ""},
    };
    builders[n].build(shaders_pages[n], "SHADERS", rows, true);
}

void load() {
    if (!preview) {
        // Four bytes per pixel: a 640 by 400 screen needs 1,024,000 bytes. A zero-sized screen
        // skips the allocation.
        preview_bytes = size_t(screen_width) * size_t(screen_height) * 4;
        if (preview_bytes && alloc_mem(&preview, preview_bytes, true)) std::memset(preview, 0, preview_bytes);
    }
    glshader_state.capture_buffer = preview;
}

void unload() {
    // The borrowed pointer is withdrawn before the memory is freed, so the GL output is not left
    // holding a dangling address.
    glshader_state.capture_buffer = nullptr;
    glshader_state.capture_request = 0;
    glshader_state.capture_done = 0;
    free_mem(preview, preview_bytes, true);
    preview = nullptr;
}

void render(uint32_t* frame) {
    if (!frame) return;
    // Without a preview buffer the GL output is never asked to copy.
    if (!preview || glshader_state.capture_buffer != preview) {
        gfx_frame_clear(frame);
        return;
    }
    glshader_state.capture_request = 1;
    // Without a finished capture the frame is cleared, not filled with the previous picture.
    if (glshader_state.capture_done.load()) {
        std::memcpy(frame, preview, preview_bytes);
        // Lowered only after the copy, so one finished capture is shown once.
        glshader_state.capture_done = 0;
    } else {
        gfx_frame_clear(frame);
    }
}

void input(const InputEvent& e) {
    if (e.event_type == INPUT_KEY_DOWN && e.modifiers == 0) glshaders_select_by_key(e.key);
    // With the button up, the last stored position stays in place.
    if (e.event_type == INPUT_MOUSE && e.button0) {
        glshader_state.mouse_x = e.pointer_x;
        glshader_state.mouse_y = e.pointer_y;
    }
}

}  // namespace

const char* shaders_list_name(int32_t n) {
    std::memset(name_text, ' ', SHADERS_NAME_CELLS);
    name_text[SHADERS_NAME_CELLS] = 0;
    if (n < 0 || n >= glshader_state.count) return name_text;
    if (n != glshader_state.current) glshaders_select(n);
    const char* name = glshaders_name(n);
    // The terminator is not copied: "abc" overwrites three blanks and leaves 29 behind it, keeping
    // the width constant.
    if (name) std::memcpy(name_text, name, strnlen(name, SHADERS_NAME_CELLS));
    return name_text;
}

void shaders_reload_button() { glshaders_reload(glshader_state.current); }

void shaders_reset_button() { glshaders_reset_params(); }

void shaders_pad_background(GuiXyPadDesc* pad) {
    Picture& p = pad->picture;
    // Index 32 needs at least 33 columns and 33 rows; a smaller or missing picture is left
    // untouched.
    if (!p.pixels || p.width < 33 || p.height < 33) return;
    for (int32_t y = 0; y < p.height; ++y) p.pixels[size_t(y) * size_t(p.width) + 32] = 128;
    std::memset(p.pixels + size_t(32) * size_t(p.width), 128, size_t(p.width));
}

int shaders_tool(int message, ModuleCall* call) {
    switch (message) {
        case MSG_LOAD:
            if (!engine_options.gl_output_on) {
                log_line("glgpu not initialized!");
                call->load_failed = 1;
            } else {
                load();
            }
            break;
        case MSG_UNLOAD: unload(); break;
        case MSG_INPUT:
            if (call->input) input(*call->input);
            break;
        case MSG_RENDER:
            if (call->frame) render(*call->frame);
            break;
        case MSG_GUI:
            build_page(0);
            build_page(1);
            call->gui_page = &shaders_pages[0];
            call->gui_page2 = &shaders_pages[1];
            break;
        default: break;
    }
    // Reached for every message, a refused load included.
    call->state_block = &shaders_block;
    call->state_size = sizeof shaders_block;
    return 0;
}

void shaders_reset_for_test() { unload(); }
