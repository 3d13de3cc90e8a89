// The mixer panel's master window: contrast, brightness, colorize, blur, time distortion, the
// luma key, the two free generators and the generator and master levels.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/generator.h"
#include "core/gui_shared.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "gfx/target.h"
#include "gui/panels/mixer_local.h"
#include "gui/panels/mixer_windows.h"
#include "mixer/mixer.h"

namespace {

MixerState& M() {
    return mixer_state;
}

// The widgets take plain function pointers that carry no field argument, so each on/off field gets
// its own instantiation. Any non-zero value reads as 1, which keeps the result a valid index into
// the two items of a MixerCycle.
template <int32_t MixerState::*F>
int32_t flag_get() {
    return M().*F != 0;
}
template <int32_t MixerState::*F>
void flag_set(int32_t i) {
    M().*F = i != 0;
}

using BlurList = GuiItems<GuiRadioDesc, GuiPlacedItem, 6>;
using TdList = GuiItems<GuiRadioDesc, GuiPlacedItem, 3>;

// The descriptors refer to one another by address: rows points at the sibling members, and the
// faders and numbers point into mixer_state. A filled MasterWidgets therefore has to stay where it
// is; a copy would still point at the old object.
struct MasterWidgets {
    GuiFaderDesc contrast, brightness, colorize, colorize_color, blur, time_distort;
    GuiIntDesc n_contrast, n_brightness, n_colorize, n_colorize_color, n_blur, n_time_distort, n_td_map;
    MixerCycle contrast_gen, brightness_gen, colorize_gen, gray, colorize_color_gen, blur_seq, blur_gen,
        td_on, td_gen;
    BlurList blur_types;
    TdList td_types;
    MixerGenBlock gen, mouse;
    GuiFaderDesc key_down, key_up, key_color, gen_level, master_levels;
    GuiTextDesc key_title;
    GuiIntDesc n_key_down, n_key_up, n_key_color;
    MixerCycle key_clear;
    std::vector<GuiRow> rows;
};
MasterWidgets w;
bool ready = false;

// A strip of another size than the drawings copy is not drawn; said once per strip.
uint8_t strip_warned[2];

// Checks both ends of the copy, because strip_draw works on raw bytes. The sizes follow from the
// fader sizes at 8 pixels a unit: height 4 gives 32, and widths 5 and 2 give 40 and 16. Only a bad
// strip is logged; a fader picture of another size is just left undrawn.
bool strip_fits(int32_t k, const GuiFaderDesc* d, int32_t width) {
    const Picture& strip = mixer_strip_pictures[k];
    const bool ok = strip.pixels && strip.kind == PICTURE_COLOR && strip.width == width && strip.height == 32;
    if (!ok && !strip_warned[k]) {
        strip_warned[k] = 1;
        log_printf("! mixer panel: the %s strip is not %dx32 32-bit, its fader is not drawn",
                   k == 0 ? "colorize colour" : "key colour", width);
    }
    const Picture& p = d->picture;
    return ok && p.pixels && p.kind == PICTURE_COLOR && p.width == width && p.height == 32;
}

// The strip dimmed to a quarter with the row of the value at full strength.
void strip_draw(int32_t k, GuiFaderDesc* d, int32_t width) {
    if (!strip_fits(k, d, width) || !d->value) return;
    const Picture& strip = mixer_strip_pictures[k];
    const size_t bytes = size_t(width) * 32 * 4;
    // Rewriting the whole strip on each draw also wipes the bright row of the previous value.
    for (size_t i = 0; i < bytes; ++i) d->picture.pixels[i] = uint8_t(strip.pixels[i] >> 2);
    const int32_t h = 8 * d->height;
    const int64_t range = int64_t{d->max} - d->min + 1;
    // The + 1 in range keeps the largest value inside the picture. For 0..255 and h 32, value 0
    // gives the bottom row 31, 128 gives p 16 and row 15, and 255 gives p 31 and the top row 0. A
    // value above max makes the row negative, 256 giving -1, and the strip stays dimmed
    // throughout.
    const int64_t p = range > 0 ? (int64_t{*d->value} - d->min) * h / range : 0;
    const int64_t row = h - p - 1;
    if (row < 0 || row >= 32) return;
    const size_t at = size_t(row) * size_t(width) * 4;
    std::memcpy(d->picture.pixels + at, strip.pixels + at, size_t(width) * 4);
}

}  // namespace

int32_t blur_type_get() {
    return blur_index();
}
void blur_type_set(int32_t i) {
    blur_select(i);
}

// Maps the stored type 1..3 to the radio item 0..2, so type 2 lights item 1. Type 0, which is
// distortion off, gives -1 and matches no item.
int32_t td_type_get() {
    const int32_t t = M().time_distort_type;
    return t >= 1 && t <= 3 ? t - 1 : -1;
}

// Ignores any other index, so it can't switch distortion off; td_on does that by writing 0 to the
// same field. As the type is also the on flag, picking an item switches distortion on, and the
// type isn't remembered across off and on.
void td_type_set(int32_t i) {
    if (i >= 0 && i <= 2) M().time_distort_type = i + 1;
}

void mixer_colorize_draw(GuiFaderDesc* d) {
    Picture& p = d->picture;
    if (!p.pixels || p.kind != PICTURE_COLOR || !d->value) return;
    const int32_t w = p.width, h = p.height;
    const int64_t range = int64_t{d->max} - d->min;
    // Here range has no + 1, unlike in strip_draw, because lit counts rows and doesn't name one:
    // with h 32, value 64 of 127 lights 16 rows and 127 lights all 32.
    int64_t lit = range > 0 ? (int64_t{*d->value} - d->min) * h / range : 0;
    lit = lit < 0 ? 0 : lit > h ? h : lit;
    const MixerState& m = M();
    const uint8_t* hue = hue_ramp[m.colorize_color & 255];
    const int32_t level = m.colorize < 0 ? 0 : m.colorize > 127 ? 127 : m.colorize;
    // Blends from white to the hue as level rises: level 0 gives 255, level 127 gives c itself,
    // and c = 55 at level 64 gives 255 - 100 = 155. Level has to be within 0..127, or the result
    // would leave the byte range.
    auto channel = [level](uint8_t c) { return uint8_t(255 - (255 - c) * level / 127); };
    const uint8_t lit_pixel[4] = {channel(hue[2]), channel(hue[1]), channel(hue[0]), 0};
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* row = p.pixels + size_t(r) * size_t(w) * 4;
        if (r < h - lit) {
            std::memset(row, 48, size_t(w) * 4);
        } else {
            for (int32_t x = 0; x < w; ++x) std::memcpy(row + size_t(x) * 4, lit_pixel, 4);
        }
    }
}

void mixer_colorize_colour_draw(GuiFaderDesc* d) {
    strip_draw(0, d, 40);
    // The COLORIZE fader's colour follows the colour chosen here.
    w.colorize.countdown = gui_redraw_count;
}

void mixer_key_colour_draw(GuiFaderDesc* d) {
    strip_draw(1, d, 16);
}

// Runs once until mixer_master_reset_for_test clears ready. Where a value has both a fader and a
// number, the two are bound to the same field with the same bounds, so a change of range has to be
// made in both calls.
void mixer_master_tables_init() {
    if (ready) return;
    ready = true;
    MixerState& m = M();
    w.contrast = mixer_fader(0, nullptr, 5, 4, 0, 127, &m.contrast);
    w.n_contrast = mixer_int("~169~~167~~167~~167~~167~~170~#08#CONTRAST", 0, 127, &m.contrast);
    w.contrast_gen =
        mixer_gen_cycle(flag_get<&MixerState::contrast_gen>, flag_set<&MixerState::contrast_gen>);
    w.brightness = mixer_fader(0, nullptr, 5, 4, 0, 127, &m.brightness);
    w.n_brightness = mixer_int("~169~~167~~167~~170~#08#BRIGHTNESS", 0, 127, &m.brightness);
    w.brightness_gen =
        mixer_gen_cycle(flag_get<&MixerState::brightness_gen>, flag_set<&MixerState::brightness_gen>);
    w.colorize = mixer_fader(2, nullptr, 5, 4, 0, 127, &m.colorize, mixer_colorize_draw);
    w.n_colorize = mixer_int("~169~~167~~167~~167~~167~~170~#08#COLORIZE", 0, 127, &m.colorize);
    w.colorize_gen =
        mixer_gen_cycle(flag_get<&MixerState::colorize_gen>, flag_set<&MixerState::colorize_gen>);
    w.gray = mixer_cycle("#03#gray~166~#05#~160~~161~", "#03#gray~166~#01#~162~~163~",
                         flag_get<&MixerState::gray>, flag_set<&MixerState::gray>);
    w.colorize_color = mixer_fader(2, nullptr, 5, 4, 0, 255, &m.colorize_color, mixer_colorize_colour_draw);
    w.n_colorize_color = mixer_int("~169~~167~~167~~170~#08#CLRZ COLOR", 0, 255, &m.colorize_color);
    w.colorize_color_gen =
        mixer_gen_cycle(flag_get<&MixerState::colorize_color_gen>, flag_set<&MixerState::colorize_color_gen>);
    w.blur = mixer_fader(0, nullptr, 5, 4, 0, 127, &m.blur);
    w.n_blur = mixer_int("~169~~167~~167~~167~~167~~167~~167~~167~~167~~170~#08#BLUR", 0, 127, &m.blur);
    w.blur_types.head = GuiRadioDesc{1, 6, -1, blur_type_get, blur_type_set, 1, 0};
    const GuiPlacedItem blur_items[6] = {
        {0, 0, "mt", "motion blur"},      {4, 0, "ls", "luma satur motion blur"},
        {8, 0, "lm", "luma motion blur"}, {0, 1, "hr", "horizontal blur"},
        {4, 1, "vr", "vertical blur"},    {8, 1, "gs", "gausian blur"},
    };
    for (int32_t i = 0; i < 6; ++i) w.blur_types.items[i] = blur_items[i];
    w.blur_seq = mixer_cycle("#03#seq~166~#05#~160~~161~", "#03#seq~166~#01#~162~~163~",
                             flag_get<&MixerState::blur_seq_play>, flag_set<&MixerState::blur_seq_play>,
                             "blur sequencing is turned off", "blur sequencing is turned on");
    w.blur_gen = mixer_gen_cycle(flag_get<&MixerState::blur_gen>, flag_set<&MixerState::blur_gen>);
    w.time_distort = mixer_fader(0, nullptr, 5, 4, 0, 127, &m.time_distort);
    w.n_time_distort = mixer_int("~169~~170~#08#TIME DISTORT", 0, 127, &m.time_distort);
    w.td_types.head = GuiRadioDesc{1, 3, -1, td_type_get, td_type_set, 1, 0};
    const GuiPlacedItem td_items[3] = {
        {0, 0, "aa", "antialiased TD with selected map"},
        {4, 0, "fs", "fast non-antialised TD with selected map"},
        {8, 0, "fm", "antialised TD using first image of frame buffer as map"},
    };
    for (int32_t i = 0; i < 3; ++i) w.td_types.items[i] = td_items[i];
    w.n_td_map = mixer_int("#02#~169~map", 0, 0, &m.time_distort_map);
    // The switch turns time distortion on with the first type.
    w.td_on = mixer_cycle("#08#~159~~166~#05#~160~~161~", "~159~~166~#01#~162~~163~",
                          flag_get<&MixerState::time_distort_type>, flag_set<&MixerState::time_distort_type>,
                          "time distort is turned off", "TD is ON");
    w.td_gen =
        mixer_gen_cycle(flag_get<&MixerState::time_distort_gen>, flag_set<&MixerState::time_distort_gen>);
    // The engine values of these two generators end their frequency at 127.
    w.gen.init(m.mixer_gen, 4, "#04#GEN~241~", 127);
    // The two first arguments must name the same generator: the faders write through the
    // reference, while the wave name finds its generator with mixer_panel_generator(user), where 3
    // is mouse_gen and 4 is mixer_gen.
    w.mouse.init(m.mouse_gen, 3, "#04#MOUSE~241~", 127);
    w.key_down = mixer_fader(0, "#02#dw", 2, 4, 0, 255, &m.key_down);
    w.key_up = mixer_fader(0, "#02#up", 2, 4, 0, 255, &m.key_up);
    w.key_color = mixer_fader(2, "#02#cl", 2, 4, 0, 255, &m.key_color, mixer_key_colour_draw);
    w.key_title = GuiTextDesc{"KEY"};
    w.n_key_down = mixer_int("#02#~169~down", 0, 255, &m.key_down);
    w.n_key_up = mixer_int("#02#~169~up", 0, 255, &m.key_up);
    w.n_key_color = mixer_int("#02#~169~color", 0, 255, &m.key_color);
    w.key_clear = mixer_cycle("#03#clear~166~#05#~160~~161~", "#03#clear~166~#01#~162~~163~",
                              flag_get<&MixerState::key_level_clear>, flag_set<&MixerState::key_level_clear>);
    w.gen_level = mixer_fader(1, "#04#GEN lvl ", 8, 1, 0, 127, &gen_master);
    w.master_levels = mixer_fader(1, "#00#MST #08#lvl ", 8, 1, 0, 255, &m.master_levels);

    auto& r = w.rows;
    // A second run after a reset would otherwise put its rows behind the old end row.
    r.clear();
    r.push_back({1, 1, &w.contrast});
    r.push_back({2, 5, &w.n_contrast});
    r.push_back({7, 1, &w.contrast_gen});
    r.push_back({21, 1, &w.brightness});
    r.push_back({22, 5, &w.n_brightness});
    r.push_back({27, 1, &w.brightness_gen});
    r.push_back({1, 7, &w.colorize});
    r.push_back({2, 11, &w.n_colorize});
    r.push_back({7, 7, &w.colorize_gen});
    r.push_back({7, 9, &w.gray});
    r.push_back({21, 7, &w.colorize_color});
    r.push_back({22, 11, &w.n_colorize_color});
    r.push_back({27, 7, &w.colorize_color_gen});
    r.push_back({1, 13, &w.blur});
    r.push_back({2, 17, &w.n_blur});
    r.push_back({7, 13, &w.blur_types});
    r.push_back({7, 15, &w.blur_seq});
    r.push_back({7, 16, &w.blur_gen});
    r.push_back({21, 13, &w.time_distort});
    r.push_back({22, 17, &w.n_time_distort});
    r.push_back({27, 13, &w.td_types});
    r.push_back({27, 14, &w.n_td_map});
    r.push_back({27, 15, &w.td_on});
    r.push_back({32, 15, &w.td_gen});
    // The block covers rows 19 to 23, which leaves row 25 to the two level faders; the mouse block
    // takes 27 to 31.
    w.gen.rows(19, r);
    r.push_back({21, 19, &w.key_down});
    r.push_back({24, 19, &w.key_up});
    r.push_back({27, 19, &w.key_color});
    r.push_back({30, 19, &w.key_title});
    r.push_back({30, 20, &w.n_key_down});
    r.push_back({30, 21, &w.n_key_up});
    r.push_back({30, 22, &w.n_key_color});
    r.push_back({30, 23, &w.key_clear});
    r.push_back({9, 25, &w.gen_level});
    r.push_back({29, 25, &w.master_levels});
    w.mouse.rows(27, r);
    // The empty row ends the table, since callers get a bare pointer from data() and no length.
    r.push_back(GuiRow{});
}

const GuiRow* mixer_master_rows() {
    mixer_master_tables_init();
    return w.rows.data();
}

// Has to run after mixer_master_tables_init, which sets this bound to 0 whenever it builds.
// mixer_windows_build keeps that order by calling tables_init first.
void mixer_master_set_map_bound(int32_t top_map) {
    w.n_td_map.max = top_map;
}

// Clears only the guards. The next mixer_master_tables_init refills the same descriptors in place,
// and a strip that doesn't fit is logged again.
void mixer_master_reset_for_test() {
    ready = false;
    strip_warned[0] = strip_warned[1] = 0;
}
