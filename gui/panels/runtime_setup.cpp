// The runtime setup page.
#include "gui/panels/runtime_setup.h"

#include <cstring>
#include <string>

#include "control/commands.h"
#include "control/hotkeys.h"
#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "mixer/mixer.h"

// Builds the 80 x 60 cell MENU window and binds its switches and numbers straight to the engine
// options, the mixer state and the variables below, so an edit lands in them without an apply
// step. The folder fields work on character copies instead, which their done callbacks write back
// to engine_folders. gui_runtime_setup_build fills the descriptors, registers the window with its
// popup rectangle and finally sets the limits that depend on the screen, so screen_width and
// screen_height must be known before it runs. Button presses arrive by index in
// gui_runtime_setup_button.
GuiWindow gui_runtime_setup_window;
uint8_t auto_snap = 0;
int32_t snap_period = 4;
uint8_t log_switch = 0;

namespace {
constexpr int32_t PAGE_W = 80, PAGE_H = 60;
constexpr int32_t FOLDER_SIZE = 256;

// The three folder fields edit copies that their end of edit writes back.
char avi_dir[FOLDER_SIZE], snap_dir[FOLDER_SIZE], state_dir[FOLDER_SIZE];

void copy_in(char* dst, const std::string& src) {
    // strncpy writes no terminator when the source fills the count, hence the explicit zero on the
    // next line. A 300-character path keeps its first 255 characters.
    std::strncpy(dst, src.c_str(), FOLDER_SIZE - 1);
    dst[FOLDER_SIZE - 1] = '\0';
}
// Runs at the end of an edit; until then the engine keeps using the previous folder.
void avi_done() { engine_folders.avi_dir = avi_dir; }
void snap_done() { engine_folders.snap_dir = snap_dir; }
void state_done() { engine_folders.state_dir = state_dir; }

// Named constants because the toggle and gui_runtime_setup_stripes_text must give the same labels.
const char* const STRIPES_OFF = "#23#stripes~166~#15#~160~~161~";
const char* const STRIPES_ON = "#20#stripes~166~#11#~162~~163~";

// These outlive the build: the window's rows are given their addresses, and
// gui_runtime_setup_bounds reads their limits later.
GuiCanvasDesc frame_desc{};
GuiToggleDesc nolimit{}, log_toggle{}, snap_toggle{}, stripes{};
GuiFmtIntDesc fps_max{}, period{}, video_fps{}, top_hei{}, bottom_hei{}, shift_x{}, shift_y{}, line_start{},
    line_end{};
GuiTextFieldDesc avi_field{}, snap_field{}, state_field{};
GuiItems<GuiButtonRowDesc, GuiPlacedItem, 3> buttons{};

GuiToggleDesc toggle(uint8_t* flag, const char* off, const char* on) {
    return GuiToggleDesc{flag, -1, off, "^HELP^", on, "^HELP^"};
}
GuiFmtIntDesc number(const char* format, int32_t lo, int32_t hi, int32_t* value) {
    return GuiFmtIntDesc{format, lo, hi, 4, value, -1, "^HELP^", -1};
}
GuiTextFieldDesc field(const char* label, char* text, GuiPlainCallback done) {
    GuiTextFieldDesc d{};
    d.label = label;
    d.text = text;
    d.width = 55;
    // One less than the buffer, so a text of full length still has room for its terminating zero.
    d.max_length = FOLDER_SIZE - 1;
    d.flags = 1;
    d.done = done;
    d.help = "^HELP^";
    return d;
}

// Used by both reset buttons. The overlay, state browser, pointer and monoscope globals are
// cleared here in addition to what the mixer's own reset hook does.
void mixer_reset_all() {
    engine_hooks.mixer.mixer_reset();
    info_overlay_on = 0;
    state_browser_index = 0;
    mouse_pointer_on = 0;
    monoscope = 0;
}
}  // namespace

void gui_runtime_setup_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    // The order matters because the areas overlap: the whole page is cleared, the 70 x 32 panel is
    // filled on top, and the title line is printed over the panel.
    gui_grid_clear_rect(x, y, PAGE_W, PAGE_H);
    gui_grid_fill_rect(x + 5, y + 15, 70, 32, ' ', 0x20);
    std::string banner = "#20#";
    // 28 line glyphs, the 15 characters of the title with its two spaces, and 27 more glyphs make
    // 70, the panel's width. A changed title needs new loop counts.
    for (int i = 0; i < 28; ++i) banner += "~196~";
    banner += " #21#RUNTIME SETUP #20#";
    for (int i = 0; i < 27; ++i) banner += "~196~";
    gui_print_label(5, 17, banner.c_str());
}

void gui_runtime_setup_button(int32_t index) {
    // The indices follow the order of buttons.items in gui_runtime_setup_build: 0 mixer reset, 1
    // reset all, 2 MIDI init. Reordering one side means reordering the other; other indices do
    // nothing.
    switch (index) {
        case 0: mixer_reset_all(); break;
        case 1:
            // Slots 0 to 3 are each reset, closed and marked with module -1 before the mixer
            // itself is reset.
            for (int32_t slot = 0; slot < 4; ++slot) {
                pe_reset_channel(slot);
                slot_close(slot);
                source_slots[slot].module = -1;
            }
            mixer_reset_all();
            break;
        case 2: midi_in_reopen(); break;
        default: break;
    }
}

// Reports the limits in the order shift x, shift y, top height, bottom height, first line, last
// line. They are meaningful only after the build: a 1280 x 720 screen gives 1279, 719, 360, 360,
// 719, 719.
void gui_runtime_setup_bounds(int32_t out[6]) {
    const GuiFmtIntDesc* d[6] = {&shift_x, &shift_y, &top_hei, &bottom_hei, &line_start, &line_end};
    for (int i = 0; i < 6; ++i) out[i] = d[i]->max;
}

const char* gui_runtime_setup_stripes_text(bool on) { return on ? STRIPES_ON : STRIPES_OFF; }

void gui_runtime_setup_build() {
    EngineOptions& o = engine_options;
    log_switch = ini_has("log") ? 1 : 0;
    // The copies are filled from engine_folders at each build, before the fields that show them
    // are set up.
    copy_in(avi_dir, engine_folders.avi_dir);
    copy_in(snap_dir, engine_folders.snap_dir);
    copy_in(state_dir, engine_folders.state_dir);

    frame_desc = GuiCanvasDesc{};
    frame_desc.cell_draw = gui_runtime_setup_frame_draw;
    nolimit = toggle(&o.no_frame_limit, "#23#fps no limit~166~#15#~160~~161~", "#23#fps no limit~166~#11#~162~~163~");
    fps_max = number("#20#%04d#22#~169~~170~fps max", 1, 99, &o.fps_max);
    log_toggle = toggle(&log_switch, "#23#log~166~#15#~160~~161~", "#23#log~166~#11#~162~~163~");
    snap_toggle = toggle(&auto_snap, "#23#auto snap~166~#15#~160~~161~", "#23#auto snap~166~#11#~162~~163~");
    period = number("#20#%03d#22#~169~~170~snap period", 1, 999, &snap_period);
    // Three digits, to match the %03d format and the limit of 999; number() sets four.
    period.width = 3;
    video_fps = number("#20#%04d#22#~169~~170~video fps", 1, 1000, &o.fps_video);
    stripes = toggle(&mixer_state.output_scanline_blank, STRIPES_OFF, STRIPES_ON);
    // The screen-size bounds replace 255 below.
    top_hei = number("#20#%04d#22#~169~~170~top height", 0, 255, &mixer_state.output_scanline_blank_top_hei);
    bottom_hei = number("#20#%04d#22#~169~~170~bottom height", 0, 255, &mixer_state.output_scanline_blank_bottom_hei);
    shift_x = number("#20#%04d#22#~169~~170~shift x", 0, 255, &o.output_shift_x);
    shift_y = number("#20#%04d#22#~169~~170~shift y", 0, 255, &o.output_shift_y);
    line_start = number("#20#%04d#22#~169~~170~scanline start", 0, 255, &o.output_scanline_first);
    line_end = number("#20#%04d#22#~169~~170~scanline end", 0, 255, &o.output_scanline_last);
    avi_field = field("#2b#  avi dir", avi_dir, avi_done);
    snap_field = field("#2b# snap dir", snap_dir, snap_done);
    state_field = field("#2b#state dir", state_dir, state_done);
    buttons.head = GuiButtonRowDesc{3, gui_runtime_setup_button};
    buttons.items[0] = GuiPlacedItem{0, 0, "#29#~175~MIXER RESET~134~", "^HELP^"};
    buttons.items[1] = GuiPlacedItem{23, 0, "#29#~175~RESET ALL~134~", "^HELP^"};
    buttons.items[2] = GuiPlacedItem{45, 0, "#29#~175~MIDI INIT~134~", "^HELP^"};

    const GuiRow rows[] = {
        {0, 0, &frame_desc},     {30, 20, &nolimit},
        {7, 20, &fps_max},      {67, 20, &log_toggle},
        {7, 23, &snap_toggle},   {30, 23, &period},
        {7, 28, &video_fps},    {7, 36, &stripes},
        {30, 36, &top_hei},     {52, 36, &bottom_hei},
        {7, 39, &shift_x},      {30, 39, &shift_y},
        {7, 41, &line_start},   {30, 41, &line_end},
        {7, 30, &avi_field}, {7, 25, &snap_field},
        {7, 33, &state_field}, {7, 44, &buttons.head},
    };
    gui_window_init(&gui_runtime_setup_window, "MENU", gui_preview_column != 0 ? 20 : 0, 0, PAGE_W, PAGE_H);
    gui_window_register(&gui_runtime_setup_window);
    // The three popups share MENU's cells; the frame shades them over the preview, which it
    // draws again each frame, while one is open.
    gui_popup_rect[0] = gui_runtime_setup_window.x;
    gui_popup_rect[1] = gui_runtime_setup_window.y;
    gui_popup_rect[2] = PAGE_W;
    gui_popup_rect[3] = PAGE_H;
    gui_window_add_rows(&gui_runtime_setup_window, rows);
    // Shifts and scanline numbers count from 0, so the largest is one below the screen size.
    // Writing the limits after the rows were added relies on the window using these same
    // descriptors by address.
    shift_x.max = screen_width - 1;
    shift_y.max = screen_height - 1;
    // Half the screen for each blanked band, so top and bottom at their limits meet in the middle
    // without overlapping: 540 + 540 on a 1080-line screen.
    top_hei.max = screen_height / 2;
    bottom_hei.max = screen_height / 2;
    line_start.max = screen_height - 1;
    line_end.max = screen_height - 1;
}
