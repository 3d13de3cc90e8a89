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
#include "guikit/widgets/widget_types.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"

GuiWindow shaders_pages[2];

namespace {

uint8_t shaders_block = 0;  // nothing reads it
uint8_t* preview = nullptr;
size_t preview_bytes = 0;
char name_text[SHADERS_NAME_CELLS + 1];

constexpr const char* HELP = "^HELP^";

using PointChoice = GuiItems<GuiSpinnerDesc, GuiTextItem, 8>;
using FaderChoice = GuiItems<GuiSpinnerDesc, GuiTextItem, 10>;

struct PageDescs {
    GuiCanvasDesc frame;
    GuiFnChoiceDesc list;
    GuiButtonDesc reload, reset;
    GuiTextDesc point_label;
    PointChoice point;
    GuiToggleDesc on, dir;
    GuiFaderDesc level;
    GuiIntDesc level_value;
    FaderChoice mode;
    GuiGenSourceDesc gen;
    GuiXyPadDesc pad;
    GuiFaderDesc params[4];
};
PageDescs page_descs[2];  // one per page: binding copies them

void build_page(int n) {
    GuiWindow& w = shaders_pages[n];
    GlShaderState& s = glshader_state;
    PageDescs& d = page_descs[n];
    page_reset(w);
    gui_window_init(&w, "SHADERS", 0, 0, 0, 0);
    d.frame = panel_frame_descriptor();
    gui_window_add(&w, 0, 0, &d.frame);
    d.list = GuiFnChoiceDesc{0, &s.selected, -1, shaders_list_name, nullptr, nullptr};
    gui_window_add(&w, 1, 1, &d.list);
    d.reload = GuiButtonDesc{"#09#~133~reload~134~", shaders_reload_button, ""};
    gui_window_add(&w, 38, 1, &d.reload);
    d.point_label = GuiTextDesc{"#02#point~166~"};
    gui_window_add(&w, 1, 3, &d.point_label);
    d.point = PointChoice{{8, &s.mix_point, -1},
                          {{"#00#OUTPUT", ""},
                           {" #01#MIX~1~ ", ""},
                           {" #05#MIX~2~ ", ""},
                           {" #00#MIX~3~ ", ""},
                           {" #40#SRC~1~#00# ", ""},
                           {" #50#SRC~2~#00# ", ""},
                           {" #60#SRC~3~#00# ", ""},
                           {" #f7#SRC~4~#00# ", ""}}};
    gui_window_add(&w, 8, 3, &d.point);
    d.on = GuiToggleDesc{&s.glshader_on, -1, "#05#shaders~166~#05#~160~~161~", HELP, "#0a#shaders~166~#01#~162~~163~",
                         HELP};
    gui_window_add(&w, 36, 3, &d.on);
    free_picture(d.level.picture);
    d.level = page_fader(nullptr, 5, 0, 255, &s.mix_level, "^HELP");
    gui_window_add(&w, 1, 5, &d.level);
    d.level_value = GuiIntDesc{"#02#~169~~167~~170~level", 0, 255, &s.mix_level, -1, HELP, -1};
    gui_window_add(&w, 2, 13, &d.level_value);
    d.mode = FaderChoice{{10, &s.mix_fader, -1},
                         {{"CRS", ""},
                          {"LUM", ""},
                          {"LSH", ""},
                          {"COL", ""},
                          {"ADD", ""},
                          {"ADS", ""},
                          {"DIF", ""},
                          {"OFF", ""},
                          {"LMC", ""},
                          {"LCI", ""}}};
    gui_window_add(&w, 7, 5, &d.mode);
    d.dir = GuiToggleDesc{&s.mix_dir, -1, "#03#dir~166~#00#~24~", "", "#03#dir~166~#00#~25~", ""};
    gui_window_add(&w, 7, 7, &d.dir);
    d.gen = GuiGenSourceDesc{3, 4, &s.mix_gen, HELP, 0, 0, -1, -1};
    gui_window_add(&w, 7, 9, &d.gen);
    free_picture(d.pad.picture);
    d.pad = GuiXyPadDesc{};
    d.pad.width = d.pad.height = 65;
    d.pad.x_min = d.pad.y_min = -GLSHADER_PARAM_LIMIT;
    d.pad.x_max = d.pad.y_max = GLSHADER_PARAM_LIMIT;
    d.pad.x_value = &s.param[0];
    d.pad.y_value = &s.param[1];
    d.pad.shown_x = d.pad.shown_y = -1;
    d.pad.help = HELP;
    d.pad.background = shaders_pad_background;
    gui_window_add(&w, 21, 5, &d.pad);
    static constexpr const char* labels[4] = {"#02#p 1", "#02#p 2", "#02#p 3", "#02#p 4"};
    static constexpr int32_t columns[4] = {30, 34, 39, 43};
    for (int i = 0; i < 4; ++i) {
        free_picture(d.params[i].picture);
        d.params[i] = page_fader(labels[i], 3, -GLSHADER_PARAM_LIMIT, GLSHADER_PARAM_LIMIT, &s.param[i], "^DESC^");
        gui_window_add(&w, columns[i], 5, &d.params[i]);
    }
    d.reset = GuiButtonDesc{"#09#~133~r~134~", shaders_reset_button, ""};
    gui_window_add(&w, 43, 15, &d.reset);
    // The selector lists every loaded shader; the window's copy is taken at binding.
    d.list.count = s.count;
    gui_window_prepare(&w);
    gui_window_bind(&w);
}

void load() {
    if (!preview) {
        preview_bytes = size_t(screen_width) * size_t(screen_height) * 4;
        if (preview_bytes && alloc_mem(&preview, preview_bytes, true)) std::memset(preview, 0, preview_bytes);
    }
    glshader_state.capture_buffer = preview;
}

void unload() {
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
    if (glshader_state.capture_done.load()) {
        std::memcpy(frame, preview, preview_bytes);
        glshader_state.capture_done = 0;
    } else {
        gfx_frame_clear(frame);
    }
}

void input(const InputEvent& e) {
    if (e.event_type == INPUT_KEY_DOWN && e.modifiers == 0) glshaders_select_by_key(e.key);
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
    if (name) std::memcpy(name_text, name, strnlen(name, SHADERS_NAME_CELLS));
    return name_text;
}

void shaders_reload_button() { glshaders_reload(glshader_state.current); }

void shaders_reset_button() { glshaders_reset_params(); }

void shaders_pad_background(GuiXyPadDesc* pad) {
    Picture& p = pad->picture;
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
    call->state_block = &shaders_block;
    call->state_size = sizeof shaders_block;
    return 0;
}

void shaders_reset_for_test() { unload(); }
