// The presets panel's launching and its grid's operations.
#include "gui/panels/presets.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "control/launcher/launcher.h"
#include "control/records/records.h"
#include "control/timeline.h"
#include "core/gui_shared.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "mixer/mixer.h"

// Launches launcher entries for the presets grid and keeps the latest in presets_last, which the
// snapshot request and the timeline binding reuse. Nothing here paints the window: the functions
// raise presets_info_redraw and presets_grid_redraw, and the window's before_widgets hands those
// counts to its widgets and zeroes them. presets_state_defaults has to run before a launch can
// show its name, because info_line returns early while the info picture has no pixels.
int32_t presets_bank = 0;
PresetsLast presets_last{nullptr, 0, 0};
int32_t presets_info_redraw = 0;
int32_t presets_grid_redraw = 0;

namespace {
constexpr int32_t INFO_WIDTH = 246;
constexpr int32_t INFO_HEIGHT = 8;

void info_line(const char* text) {
    Picture& pic = presets_state.info_pic;
    if (!pic.pixels) return;
    std::fill(pic.pixels, pic.pixels + picture_bytes(pic), uint8_t{0});
    // Printed as text, never as a format: a name may hold '%'.
    if (text) font_print_pic(pic, 255, 0, 1, 0, "%s", text);
    presets_info_redraw = gui_redraw_count;
}
}  // namespace

void presets_state_defaults() {
    // Freed before the assignment below overwrites the picture's pixel pointer, which would
    // otherwise leak the buffer.
    free_picture(presets_state.info_pic);
    presets_state = PresetsState{};
    presets_state.fade_time = 1000;
    presets_state.fade_param = 10;
    preset_autochange = PresetAutochange{0, 0, 1000, 0, -1};
    if (pic_alloc8(presets_state.info_pic, INFO_WIDTH, INFO_HEIGHT) == 1) info_line("no preset");
}

void presets_launch(int32_t bank, int32_t index) {
    const PresetsState& s = presets_state;
    // A motion fade of 1000 gives 1000 >> 1 = 500; other fade types pass 0.
    const int32_t delay = s.fade_type == TIMELINE_XFADE_MOTION ? s.fade_time >> 1 : 0;
    launcher_entry_launch(bank, index, delay);
    const char* name = launcher_entry_name(bank, index);
    presets_last = PresetsLast{name, static_cast<uint8_t>(bank), static_cast<uint8_t>(index)};
    info_line(name);
    // The launch is already remembered and named by now, so fading off skips only the recorded
    // event.
    if (!s.fade_on) return;
    const std::string type = csv_field(TIMELINE_XFADE_TYPES, s.fade_type, '|', true);
    char args[96];
    std::snprintf(args, sizeof args, "%d,%s,%d", s.fade_time, type.c_str(), s.fade_param);
    records_append(time_now, "fx_scene_fade", args, 0);
}

void presets_cell_click(int32_t index, uint8_t button) {
    if (button == 0) {
        presets_launch(presets_bank, index);
        // The cue is added after the launch, with the same bank and index.
        if (presets_state.timeline_mode) timeline_add_entry(presets_bank, index);
    } else if (button == 1) {
        launcher_entry_set_marked(presets_bank, index, launcher_entry_marked(presets_bank, index) ? 0 : 1);
    }
}

void presets_update_last() {
    // The name read again from its entry: a launcher emptied since (an engine restart) has
    // none, and the snapshot is then a new one.
    const char* name = presets_last.name ? launcher_entry_name(presets_last.bank, presets_last.index) : nullptr;
    snap_state_name = name ? name : "";
    snap_ask(snap_state_request);
}

void presets_replace_last() {
    timeline_set_launcher_entry(presets_last.bank, presets_last.index);
}

void presets_gui_touch() {
    presets_grid_redraw = gui_redraw_count;
}
