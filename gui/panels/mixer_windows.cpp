// The mixer panel's fader windows, the generator block and the building of all five windows.
#include "gui/panels/mixer_windows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/records/records.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "gui/panels/mixer_local.h"
#include "guikit/core/frame.h"
#include "mixer/mixer.h"

// The first four windows are parts shown inside MIXER_ALL as subwindows. The loop in
// mixer_windows_build and the lookup in mixer_layout_table rely on the faders being 0..2 and the
// master 3.
GuiWindow mixer_windows[MIXER_WINDOWS];
Picture mixer_map_thumbs[3];
Picture mixer_strip_pictures[2];

// The last column is the button number, an index into transition_buttons, or -1 for a transition
// that the panel can show but not choose. Each of 0..15 appears once: "map" is 8, and
// transition_buttons[8] is the item marked map. The row with the null name ends the searches, so
// new rows go before it.
const GuiTransitionName gui_transition_names[] = {
    {"cross", "CROSS     ", 0},       {"strobo", "STROBO    ", 14},     {"stripe", "STRIPE    ", -1},
    {"fatstripe", "FSTRIPE   ", -1},  {"shift1", "SHIFT~1~    ", -1},   {"shift2", "SHIFT~2~    ", -1},
    {"map", "MAP       ", 8},         {"lumakey", "LUMAKEY   ", 1},     {"lumashade", "LUMASHADE ", 2},
    {"1hstripe", "~1~HSTRIPE  ", -1}, {"1vstripe", "~1~VSTRIPE  ", -1}, {"mapalfa", "MAPALFA   ", 9},
    {"mapalfarot", "MAPALFAROT", 10}, {"movebox", "MOVEBOX   ", 11},    {"hstripes", "HSTRIPES  ", -1},
    {"vstripes", "VSTRIPES  ", -1},   {"flash", "FLASH     ", 15},      {"lumacut", "LUMACUT   ", 12},
    {"lumacutinv", "LUMACUTINV", 13}, {"add", "ADD       ", 4},         {"addsatur", "ADDSATUR  ", 5},
    {"dif", "DIF       ", 6},         {"offset", "OFFSET    ", 7},      {"colorkey", "COLORKEY  ", -1},
    {"colorize", "COLORIZE  ", 3},    {"alfa", "ALFA      ", -1},       {nullptr, nullptr, 0},
};

namespace {

MixerState& M() {
    return mixer_state;
}

// ---- per-fader bindings ----

struct FaderFields {
    int32_t* value;
    int32_t* map;
    int32_t* mix;
    int32_t *outline, *outline_fade, *outline_fade_dir;
    int32_t *outline_r, *outline_g, *outline_b;
    int32_t *rotate, *rotate_gen, *rotate_add, *rotate_dir;
    int32_t* seq_play;
    int32_t* key_level;
    Generator* gen;
    char* transition;
    char* param;
    const char* word;  // record command
    void (*select)(const char* name);
};

// Gathers pointers to one fader's fields, so that the functions below can work on any fader by
// number. They point into the live mixer_state, and a write through them takes effect there at
// once. The values are given by position and many share the type int32_t*, so a swapped pair would
// still compile; keep the order of FaderFields. Any n other than 0 and 1 means the third fader.
FaderFields fields(int32_t n) {
    MixerState& m = M();
    switch (n) {
        case 0:
            return {&m.cross_fade,
                    &m.fader_map,
                    &m.fader_mix,
                    &m.fader_outline,
                    &m.fader_outline_fade,
                    &m.fader_outline_fade_dir,
                    &m.fader_outline_r,
                    &m.fader_outline_g,
                    &m.fader_outline_b,
                    &m.fader_rotate,
                    &m.fader_rotate_gen,
                    &m.fader_rotate_add,
                    &m.fader_rotate_dir,
                    &m.fader_seq_play,
                    &m.fader_key_level,
                    &m.cross_fade_gen,
                    m.fader,
                    m.fader_param,
                    "fader",
                    fader1_select};
        case 1:
            return {&m.cross_fade2,
                    &m.fader2_map,
                    &m.fader2_mix,
                    &m.fader2_outline,
                    &m.fader2_outline_fade,
                    &m.fader2_outline_fade_dir,
                    &m.fader2_outline_r,
                    &m.fader2_outline_g,
                    &m.fader2_outline_b,
                    &m.fader2_rotate,
                    &m.fader2_rotate_gen,
                    &m.fader2_rotate_add,
                    &m.fader2_rotate_dir,
                    &m.fader2_seq_play,
                    &m.fader2_key_level,
                    &m.cross_fade2_gen,
                    m.fader2,
                    m.fader2_param,
                    "fader2",
                    fader2_select};
        default:
            return {&m.cross_fade3,
                    &m.fader3_map,
                    &m.fader3_mix,
                    &m.fader3_outline,
                    &m.fader3_outline_fade,
                    &m.fader3_outline_fade_dir,
                    &m.fader3_outline_r,
                    &m.fader3_outline_g,
                    &m.fader3_outline_b,
                    &m.fader3_rotate,
                    &m.fader3_rotate_gen,
                    &m.fader3_rotate_add,
                    &m.fader3_rotate_dir,
                    &m.fader3_seq_play,
                    &m.fader3_key_level,
                    &m.cross_fade3_gen,
                    m.fader3,
                    m.fader3_param,
                    "fader3",
                    fader3_select};
    }
}

// Returns null for a name that isn't listed. The comparison takes in the terminating zero, so
// "map" doesn't match "mapalfa", and MIXER_NAME_SIZE bounds the read of the state's char array.
const GuiTransitionName* transition_row(const char* name) {
    for (const GuiTransitionName* r = gui_transition_names; r->name; ++r)
        if (std::strncmp(r->name, name, MIXER_NAME_SIZE) == 0) return r;
    return nullptr;
}

// One buffer per fader, because transition_label returns a pointer into it: the three labels can
// be in use together, and each lasts until the next call for the same fader.
char transition_labels[3][64];

const char* transition_label(int32_t n) {
    const GuiTransitionName* row = transition_row(fields(n).transition);
    if (row)
        std::snprintf(transition_labels[n], sizeof transition_labels[n], "~154~#01#%s", row->label);
    else
        std::snprintf(transition_labels[n], sizeof transition_labels[n], "%s",
                      n == 0 ? "~154~#01#???" : "???");
    return transition_labels[n];
}

// Gives -1 both for an unknown name and for a row without a button, such as "stripe". The state
// holds just the name and the button is looked up on each call, so it follows a transition that
// was set elsewhere.
int32_t transition_get(int32_t n) {
    const GuiTransitionName* row = transition_row(fields(n).transition);
    return row ? row->button : -1;
}

// Goes from button number to table row, and from the row's name to the index in fader_transitions,
// then selects and records. Button 8 on the second fader finds "map", calls fader2_select and
// records the command "fader2". If fader_find doesn't know the name, neither the state nor the
// records change.
void transition_set(int32_t n, int32_t i) {
    // Only the sixteen buttons choose: -1 marks the rows that have none.
    if (i < 0 || i > 15) return;
    const GuiTransitionName* row = nullptr;
    for (const GuiTransitionName* r = gui_transition_names; r->name && !row; ++r)
        if (r->button == i) row = r;
    if (!row) return;
    const int32_t index = fader_find(row->name);
    if (index < 0) return;
    const FaderFields f = fields(n);
    f.select(fader_transitions[index].name);
    // Built after the select and read through the pointer into the state, so the record carries
    // the parameter as it stands then. With a parameter "3" the text is "map,3"; with an empty one
    // it is "map" without the comma.
    const std::string args = f.param[0] ? std::string(row->name) + "," + f.param : std::string(row->name);
    records_append(time_now, f.word, args.c_str(), 1);
}

void map_wheel(int32_t n, GuiPictureDesc*) {
    if (!gui_mouse_in_rect(0, 0, 31, 23) || gui_mouse_wheel == 0) return;
    // With no map loaded there is nothing to step to.
    if (fader_map_count <= 0) return;
    MixerState& m = M();
    // With fader_map_3rd set, the first fader's map is locked while the crossfade is between its
    // ends: 1..254 blocks the wheel, 0 and 255 let it through.
    if (n == 0 && m.fader_map_3rd && m.cross_fade >= 1 && m.cross_fade <= 254) return;
    int32_t* map = fields(n).map;
    // A remainder keeps the sign of the dividend in C++, so the next line adds the count to a
    // negative one. With 10 maps, map 0 and a wheel of -1 give -1 and then 9, and map 9 with +1
    // gives 0. The sum is 64-bit so that it can't overflow before the division.
    const int64_t stepped = (int64_t{*map} + gui_mouse_wheel) % fader_map_count;
    *map = static_cast<int32_t>(stepped < 0 ? stepped + fader_map_count : stepped);
}

// Copies the chosen map's thumbnail into the fader's picture when the map number differs from the
// one last handled, which is kept in mixer_map_thumb_cache.
void map_thumb_refresh(int32_t n, GuiPictureDesc* desc) {
    const int32_t map = *fields(n).map;
    if (map == mixer_map_thumb_cache[n]) return;
    // Stored before the checks, so a map without a fitting thumbnail is looked at once and not on
    // every call. The picture keeps its former pixels in that case.
    mixer_map_thumb_cache[n] = map;
    Picture& thumb = mixer_map_thumbs[n];
    if (map < 0 || map >= fader_map_count || !thumb.pixels) return;
    const Picture& source = fader_maps[map].thumbnail;
    // Kind and size must match because the memcpy below moves width * height bytes, 768 for 32x24,
    // at one byte a pixel and without scaling.
    if (!source.pixels || source.kind != PICTURE_GREY || source.width != thumb.width ||
        source.height != thumb.height)
        return;
    std::memcpy(thumb.pixels, source.pixels, size_t(thumb.width) * size_t(thumb.height));
    desc->countdown = gui_redraw_count;
}

// ---- flag accessors ----

template <int32_t MixerState::*F>
int32_t flag_get() {
    return M().*F != 0;
}
template <int32_t MixerState::*F>
void flag_set(int32_t i) {
    M().*F = i != 0;
}
template <int32_t MixerState::*F>
int32_t raw_get() {
    return M().*F;
}
// Stores the index as it comes, without folding it to 0 or 1 as flag_set does. The sequence and
// rotation generator switches write through this.
template <int32_t MixerState::*F>
void raw_set(int32_t i) {
    M().*F = i;
}
// dir_a and dir_b hold a direction as 1 or -1, and their setters agree: item 0 writes 1 and item 1
// writes -1. They differ in how a stored 0 reads: dir_a_get gives item 0, dir_b_get gives item 1.
// The outline fade uses the first pair, the rotation the second.
template <int32_t MixerState::*F>
int32_t dir_a_get() {
    return M().*F < 0;
}
template <int32_t MixerState::*F>
void dir_a_set(int32_t i) {
    M().*F = i == 0 ? 1 : -1;
}
template <int32_t MixerState::*F>
int32_t dir_b_get() {
    return M().*F <= 0;
}
template <int32_t MixerState::*F>
void dir_b_set(int32_t i) {
    M().*F = i != 0 ? -1 : 1;
}
template <Generator MixerState::*G>
int32_t gen_on_get() {
    return (M().*G).on != 0;
}
template <Generator MixerState::*G>
void gen_on_set(int32_t i) {
    (M().*G).on = i != 0;
}

// The fader windows' accessors, by fader.
struct FaderAccessors {
    GuiGetter gen_get, seq_get, ms3_get, rot_gen_get, rot_get, rot_dir_get, outline_get, fade_get,
        fade_dir_get, mix_get;
    GuiSetter gen_set, seq_set, ms3_set, rot_gen_set, rot_set, rot_dir_set, outline_set, fade_set,
        fade_dir_set, mix_set;
    const char* (*label)(int32_t, uint8_t*);
    GuiGetter transition_get;
    GuiSetter transition_set;
    void (*wheel)(GuiPictureDesc*);
    void (*refresh)(GuiPictureDesc*);
};

// Makes plain function pointers for one fader's fields through template arguments, as the switch
// callbacks carry no fader number. The list is positional, with the getters before the setters,
// and must follow FaderAccessors; two swapped getters would still compile. fader_map_3rd isn't a
// parameter because the three faders share that one flag.
template <Generator MixerState::*G, int32_t MixerState::*SEQ, int32_t MixerState::*ROT_GEN,
          int32_t MixerState::*ROT, int32_t MixerState::*ROT_DIR, int32_t MixerState::*OUT,
          int32_t MixerState::*FADE, int32_t MixerState::*FADE_DIR, int32_t MixerState::*MIX>
constexpr FaderAccessors accessors(const char* (*label)(int32_t, uint8_t*), GuiGetter tget, GuiSetter tset,
                                   void (*wheel)(GuiPictureDesc*), void (*refresh)(GuiPictureDesc*)) {
    return {gen_on_get<G>,
            flag_get<SEQ>,
            flag_get<&MixerState::fader_map_3rd>,
            raw_get<ROT_GEN>,
            flag_get<ROT>,
            dir_b_get<ROT_DIR>,
            flag_get<OUT>,
            flag_get<FADE>,
            dir_a_get<FADE_DIR>,
            flag_get<MIX>,
            gen_on_set<G>,
            raw_set<SEQ>,
            flag_set<&MixerState::fader_map_3rd>,
            raw_set<ROT_GEN>,
            flag_set<ROT>,
            dir_b_set<ROT_DIR>,
            flag_set<OUT>,
            flag_set<FADE>,
            dir_a_set<FADE_DIR>,
            flag_set<MIX>,
            label,
            tget,
            tset,
            wheel,
            refresh};
}

using S = MixerState;
// Indexed by the same fader number as fields(). The two must agree on the members, because a
// window's faders and numbers are bound through fields() and its switches through this table.
const FaderAccessors fader_accessors[3] = {
    accessors<&S::cross_fade_gen, &S::fader_seq_play, &S::fader_rotate_gen, &S::fader_rotate,
              &S::fader_rotate_dir, &S::fader_outline, &S::fader_outline_fade, &S::fader_outline_fade_dir,
              &S::fader_mix>(fader1_transition_label, fader1_transition_get, fader1_transition_set,
                             fader1_map_wheel, fader1_map_thumb_refresh),
    accessors<&S::cross_fade2_gen, &S::fader2_seq_play, &S::fader2_rotate_gen, &S::fader2_rotate,
              &S::fader2_rotate_dir, &S::fader2_outline, &S::fader2_outline_fade, &S::fader2_outline_fade_dir,
              &S::fader2_mix>(fader2_transition_label, fader2_transition_get, fader2_transition_set,
                              fader2_map_wheel, fader2_map_thumb_refresh),
    accessors<&S::cross_fade3_gen, &S::fader3_seq_play, &S::fader3_rotate_gen, &S::fader3_rotate,
              &S::fader3_rotate_dir, &S::fader3_outline, &S::fader3_outline_fade, &S::fader3_outline_fade_dir,
              &S::fader3_mix>(fader3_transition_label, fader3_transition_get, fader3_transition_set,
                              fader3_map_wheel, fader3_map_thumb_refresh),
};

// ---- the fader windows' descriptors ----

using TransitionList = GuiItems<GuiRadioDesc, GuiPlacedItem, 16>;
using LabelList = GuiItems<GuiButtonRowDesc, GuiPlacedItem, 4>;

// The index is the button number of gui_transition_names, so reordering the items changes what a
// button selects. The two leading numbers place an item in a grid of four columns, 5 cells apart,
// and four rows.
constexpr GuiPlacedItem transition_buttons[16] = {
    {0, 0, "crs", "^desc^"},  {0, 1, "lum", "^desc^"},  {0, 2, "lsh", "^desc^"},  {0, 3, "col", "^desc^"},
    {5, 0, "add", "^desc^"},  {5, 1, "ads", "^desc^"},  {5, 2, "dif", "^desc^"},  {5, 3, "off", "^desc^"},
    {10, 0, "map", "^desc^"}, {10, 1, "mpa", "^desc^"}, {10, 2, "mar", "^desc^"}, {10, 3, "box", "^desc^"},
    {15, 0, "lmc", "^desc^"}, {15, 1, "lci", "^desc^"}, {15, 2, "str", "^desc^"}, {15, 3, "fls", "^desc^"},
};

const char* const value_labels[3] = {
    "~169~~167~~167~~170~#06#CROSSFADE#10#~1~",
    "~169~~167~~167~~170~#06#CROSSFADE#20#~2~",
    "~169~~167~~167~~170~#00#MASTER#06#FADE",
};
const char* const value_helps[3] = {
    "[s1s2mix] = (source1) <crossfade1> (source2) // transmission with fader1 between source1 and source2",
    "{finalmix} = [s1s2mix] <crossfade2> (source3) // transmission with fader2 between [s1s2mix] and "
    "source3 ",
    "{finalmix} = [s1s2mix] <crossfade3> (source3) // transmission with fader3 between [s1s2mix] and "
    "source3 ",
};
const char* const column_texts[3] = {
    "~150~~167~~167~~167~~167~~167~~140~fader1",
    "~150~~167~~167~~167~~167~~167~~140~fader2",
    "~150~~167~~167~~167~~167~~167~~140~fader3",
};
const char* const gen_titles[3] = {"#04#CF~1~GEN~241~", "#04#CF~2~GEN~241~", "#04#CF~3~GEN~241~"};

// The rows, ms3_rot_gen and the pairs in the generator block point at members of the same object.
// The widgets are therefore filled in place in fader_widgets and must not be copied or moved
// afterwards.
struct FaderWidgets {
    GuiCanvasDesc frame;
    GuiFaderDesc fader;
    GuiIntDesc value;
    GuiTextFnDesc transition;
    GuiTextDesc mark, column, colour_mark;
    MixerCycle gen, seq;
    TransitionList transitions;
    GuiIntDesc map;
    MixerCycle ms3, rot_gen;
    GuiStatePairDesc ms3_rot_gen;
    GuiIntDesc rotate_add;
    MixerCycle rotate, rotate_dir;
    GuiButtonDesc invert;
    GuiColourDesc outline_colour;
    MixerCycle outline, fade, fade_dir, mix;
    GuiPictureDesc preview;
    GuiFaderDesc key_level;
    LabelList key_labels;
    MixerGenBlock gen_block;
    std::vector<GuiRow> rows;
};

FaderWidgets fader_widgets[3];
GuiSubwindowDesc all_subwindows[4];
std::vector<GuiRow> all_rows;
// tables_ready guards the descriptors and row tables, built the windows and pictures. They are
// separate because mixer_layout_table can ask for a table without building the windows.
bool tables_ready = false;
bool built = false;

// One routine serves all three windows. A widget that only the first one shows, such as the invert
// button, is filled for each fader but gets a row only when n is 0.
void fader_widgets_init(int32_t n) {
    FaderWidgets& w = fader_widgets[n];
    const FaderFields f = fields(n);
    const FaderAccessors& a = fader_accessors[n];
    w.frame = GuiCanvasDesc{0, mixer_backdrop_draw, nullptr, nullptr, 0};
    w.fader = mixer_fader(0, nullptr, 5, 8, 0, 255, f.value);
    w.value = mixer_int(value_labels[n], 0, 255, f.value, value_helps[n]);
    w.transition = GuiTextFnDesc{};
    w.transition.text_fn = a.label;
    w.transition.help = "^HELP^";
    w.mark = GuiTextDesc{"~155~"};
    w.column = GuiTextDesc{column_texts[n]};
    w.colour_mark = GuiTextDesc{"#04#~169~"};
    w.gen = mixer_gen_cycle(a.gen_get, a.gen_set);
    w.seq = mixer_cycle("#03#seq~166~#05#~160~~161~", "#03#seq~166~#01#~162~~163~", a.seq_get, a.seq_set);
    w.transitions.head = GuiRadioDesc{1, 16, -1, a.transition_get, a.transition_set, 1, 0};
    for (int32_t i = 0; i < 16; ++i) w.transitions.items[i] = transition_buttons[i];
    w.map = mixer_int("#04#~169~FMAP", 0, 0, f.map);
    w.ms3 = mixer_cycle("#03#ms3~166~#05#~160~~161~", "#03#ms3~166~#01#~162~~163~", a.ms3_get, a.ms3_set);
    w.rot_gen = mixer_gen_cycle(a.rot_gen_get, a.rot_gen_set);
    w.ms3_rot_gen = GuiStatePairDesc{&w.ms3.head, &w.rot_gen.head, 0};
    // The engine keeps the rotation step within 0..127; a larger panel value would not survive
    // a saved state.
    w.rotate_add = mixer_int("#02#~169~lrot~166~", 0, 127, f.rotate_add);
    w.rotate = mixer_cycle("#05#~160~~161~", "#01#~162~~163~", a.rot_get, a.rot_set);
    w.rotate_dir = mixer_cycle("#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~", a.rot_dir_get, a.rot_dir_set);
    w.invert = GuiButtonDesc{"~141~", fader1_invert_map, "^HELP^"};
    w.outline_colour = GuiColourDesc{};
    w.outline_colour.red = f.outline_r;
    w.outline_colour.green = f.outline_g;
    w.outline_colour.blue = f.outline_b;
    w.outline_colour.shown = -1;
    w.outline_colour.help = "^HELP^";
    w.outline =
        mixer_cycle("#04#OLN~166~#05#~160~~161~", "#04#OLN~166~#01#~162~~163~", a.outline_get, a.outline_set);
    w.fade = mixer_cycle("#03#fad~166~#05#~160~~161~", "#03#fad~166~#01#~162~~163~", a.fade_get, a.fade_set);
    w.fade_dir = mixer_cycle("#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~", a.fade_dir_get, a.fade_dir_set);
    w.mix = mixer_cycle("#04#MIX~166~#00#~136~~137~", "#04#MIX~166~#00#~138~~139~", a.mix_get, a.mix_set);
    w.preview = GuiPictureDesc{&mixer_map_thumbs[n], "^HELP^", a.wheel, a.refresh, 0};
    w.key_level = mixer_fader(1, "#04#KL", 2, 1, 0, 127, f.key_level);
    w.key_labels.head = GuiButtonRowDesc{4, nullptr};
    for (int32_t i = 0; i < 4; ++i) {
        static const char* const marks[4] = {"~142~", "~143~", "~144~", "~145~"};
        w.key_labels.items[i] = GuiPlacedItem{i, 0, marks[i], "^HELP^"};
    }
    // n doubles as the wave-name user, which works because users 0..2 of mixer_panel_generator are
    // the crossfade generators in fader order. Their frequency goes up to 128, against 127 for the
    // two generators of the master window.
    w.gen_block.init(*f.gen, n, gen_titles[n], 128);

    auto& r = w.rows;
    r.clear();
    // The backdrop sits in the first fader's table but spans the full width of MIXER ALL, 640
    // pixels or 80 cells. It comes first because it starts with a filled black box, which would
    // cover any widget drawn before it.
    if (n == 0) r.push_back({0, 0, &w.frame});
    r.push_back({1, 1, &w.fader});
    r.push_back({2, 9, &w.value});
    r.push_back({6, 1, &w.transition});
    r.push_back({6, 2, &w.mark});
    r.push_back({6, 3, &w.column});
    r.push_back({7, 4, &w.gen});
    r.push_back({7, 6, &w.seq});
    r.push_back({1, 11, &w.transitions});
    r.push_back({1, 16, &w.map});
    if (n == 0)
        r.push_back({13, 16, &w.ms3_rot_gen});
    else
        r.push_back({13, 16, &w.rot_gen});
    r.push_back({1, 17, &w.rotate_add});
    r.push_back({10, 17, &w.rotate});
    r.push_back({13, 17, &w.rotate_dir});
    if (n == 0) r.push_back({18, 18, &w.invert});
    r.push_back({1, 19, &w.outline_colour});
    r.push_back({6, 19, &w.colour_mark});
    r.push_back({7, 19, &w.outline});
    r.push_back({15, 19, &w.preview});
    r.push_back({7, 21, &w.fade});
    r.push_back({7, 22, &w.fade_dir});
    r.push_back({1, 25, &w.mix});
    r.push_back({11, 25, &w.key_level});
    if (n == 0) r.push_back({15, 25, &w.key_labels});
    w.gen_block.rows(27, r);
    r.push_back(GuiRow{});
}

// gui_preview_column decides here between the two layouts, and the choice holds until
// mixer_windows_reset_for_test clears tables_ready.
void tables_init() {
    if (tables_ready) return;
    tables_ready = true;
    for (int32_t n = 0; n < 3; ++n) fader_widgets_init(n);
    mixer_master_tables_init();
    all_subwindows[0] = GuiSubwindowDesc{&mixer_windows[MIXER_FADER1]};
    all_subwindows[1] = GuiSubwindowDesc{&mixer_windows[MIXER_FADER2]};
    // The third fader's place: with the three-fader layout it shows fader 3 and the master
    // window keeps its own place; without it the place stays empty and the master moves in.
    const bool three = gui_preview_column != 0;
    all_subwindows[2] = GuiSubwindowDesc{three ? &mixer_windows[MIXER_FADER3] : nullptr};
    all_subwindows[3] = GuiSubwindowDesc{&mixer_windows[MIXER_MASTER]};
    // Columns count cells of 8 pixels: a fader window takes 20 of them, the 160 pixels that
    // mixer_backdrop_draw uses for its columns. Without the third fader the master starts at 40,
    // where the subwindow before it is null.
    all_rows = {{0, 0, &all_subwindows[0]},
                {20, 0, &all_subwindows[1]},
                {40, 0, &all_subwindows[2]},
                {three ? 60 : 40, 0, &all_subwindows[3]},
                GuiRow{}};
}

void add_rows(GuiWindow& window, const GuiRow* rows) {
    gui_window_add_table(&window, rows);
}

// A strip the custom drawings copy whole: loaded at its own size; another size is kept out
// (the drawings then leave their faders undrawn).
void load_strip(Picture& strip, const char* name) {
    // Frees the picture of an earlier build before loading again. A failed load is logged and the
    // build goes on, since strip_fits checks the pixels before each draw.
    pic_release(strip);
    if (load_picture(name, strip, -1, -1) != 0) log_printf("! mixer panel: %s not loaded", name);
}

}  // namespace

// ---- generator block ----

Generator& mixer_panel_generator(int32_t user) {
    MixerState& m = M();
    switch (user) {
        case 0: return m.cross_fade_gen;
        case 1: return m.cross_fade2_gen;
        case 2: return m.cross_fade3_gen;
        case 3: return m.mouse_gen;
        // Takes user 4 and any other number too, so callers get a valid reference whatever they
        // pass.
        default: return m.mixer_gen;
    }
}

// Binds the widgets to gen by address, so both gen and this block have to stay in place. Each
// value has a fader and a number with equal bounds, which is why freq_max goes to both frequency
// widgets.
void MixerGenBlock::init(Generator& gen, int32_t user, const char* title_text, int32_t freq_max) {
    rand = mixer_fader(0, "#02#r", 1, 4, 0, 127, &gen.rand);
    len = mixer_fader(0, "#02#l", 1, 4, 0, 127, &gen.len);
    sin = mixer_fader(0, "#02#s", 1, 4, 0, 127, &gen.sin);
    freq = mixer_fader(0, "#02#f", 1, 4, 0, freq_max, &gen.freq);
    off = mixer_fader(0, "#02#o", 1, 4, 0, 127, &gen.off);
    hold = mixer_fader(0, "#02#h", 1, 4, 0, 127, &gen.hold);
    // Two faders share one place, with the generator's gui_show_len as their switch. n_rand_len
    // uses the same flag, so faders and numbers change over together; gui_show_off does the same
    // for frequency and offset.
    rand_len = GuiFaderPairDesc{&rand, &len, &gen.gui_show_len, -1};
    freq_off = GuiFaderPairDesc{&freq, &off, &gen.gui_show_off, -1};
    title = GuiTextDesc{title_text};
    n_rand = mixer_int("#02#~169~rnd", 0, 127, &gen.rand);
    n_len = mixer_int("#02#~169~len", 0, 127, &gen.len);
    // Has no label text of its own: rows() puts the wave name on the same row, four columns to the
    // right, where it serves as one.
    n_sin = mixer_int("#02#~169~", 0, 127, &gen.sin);
    n_freq = mixer_int("#02#~169~frq", 0, freq_max, &gen.freq);
    n_off = mixer_int("#02#~169~off", 0, 127, &gen.off);
    n_hold = mixer_int("#02#~169~s&h", 0, 127, &gen.hold);
    n_rand_len = GuiIntPairDesc{&n_rand, &n_len, &gen.gui_show_len, -1};
    n_freq_off = GuiIntPairDesc{&n_freq, &n_off, &gen.gui_show_off, -1};
    wave = GuiTextFnDesc{};
    wave.text_fn = gen_wave_label;
    wave.user = user;
    wave.click = gen_wave_next;
    wave.help = "^HELP^";
    // The spring shows the output and writes the panel's manual offset.
    spring = GuiScopeDesc{2, 5, &gen.output, &gen.base, 10, "^HELP^", Picture{}};
}

// Places the block from column 1 and over five rows. It adds no end row, so the caller pushes one
// after its last widget. The paired faders and numbers get no rows of their own, because their
// pair descriptors show them.
void MixerGenBlock::rows(int32_t row, std::vector<GuiRow>& out) {
    out.push_back({1, row, &rand_len});
    out.push_back({3, row, &sin});
    out.push_back({5, row, &freq_off});
    out.push_back({7, row, &hold});
    out.push_back({9, row, &title});
    out.push_back({9, row + 1, &n_rand_len});
    out.push_back({9, row + 2, &n_sin});
    out.push_back({13, row + 2, &wave});
    out.push_back({9, row + 3, &n_freq_off});
    out.push_back({9, row + 4, &n_hold});
    out.push_back({17, row, &spring});
}

const char* gen_wave_label(int32_t user, uint8_t*) {
    static const char* const names[4] = {"#02#sin", "#02#saw", "#02#sqr", "#02#trg"};
    const int32_t wave = mixer_panel_generator(user).wave;
    // A wave number outside 0..3 shows the last name, so the index can't leave the array.
    return names[wave >= 0 && wave < 4 ? wave : 3];
}

void gen_wave_next(int32_t user) {
    if (!gui_mouse_click) return;  // the wheel over the name does not step it
    Generator& gen = mixer_panel_generator(user);
    // Steps 0, 1, 2, 3 and back to 0. A negative number comes into range as well: -6 gives -5 % 4
    // = -1, which becomes 3.
    const int32_t next = (gen.wave + 1) % 4;
    gen.wave = next < 0 ? next + 4 : next;
}

// ---- fader windows ----

const char* fader1_transition_label(int32_t, uint8_t*) {
    return transition_label(0);
}
const char* fader2_transition_label(int32_t, uint8_t*) {
    return transition_label(1);
}
const char* fader3_transition_label(int32_t, uint8_t*) {
    return transition_label(2);
}
// The radio callbacks take no fader number, so each fader has a named function that supplies it;
// fader_accessors holds their addresses.
int32_t fader1_transition_get() {
    return transition_get(0);
}
int32_t fader2_transition_get() {
    return transition_get(1);
}
int32_t fader3_transition_get() {
    return transition_get(2);
}
void fader1_transition_set(int32_t i) {
    transition_set(0, i);
}
void fader2_transition_set(int32_t i) {
    transition_set(1, i);
}
void fader3_transition_set(int32_t i) {
    transition_set(2, i);
}
void fader1_map_wheel(GuiPictureDesc* desc) {
    map_wheel(0, desc);
}
void fader2_map_wheel(GuiPictureDesc* desc) {
    map_wheel(1, desc);
}
void fader3_map_wheel(GuiPictureDesc* desc) {
    map_wheel(2, desc);
}
void fader1_map_thumb_refresh(GuiPictureDesc* desc) {
    map_thumb_refresh(0, desc);
}
void fader2_map_thumb_refresh(GuiPictureDesc* desc) {
    map_thumb_refresh(1, desc);
}
void fader3_map_thumb_refresh(GuiPictureDesc* desc) {
    map_thumb_refresh(2, desc);
}

void fader1_invert_map() {
    M().fader_invert = 1;
    // All three thumbnails are marked stale, because any fader may show the same map from the
    // common fader_maps. The -1 makes map_thumb_refresh copy again.
    for (int32_t& c : mixer_map_thumb_cache) c = -1;
}

// Draws in pixels relative to (x, y). The black box has to come first, as it would wipe whatever
// lay under it. The numbers are tied to the positions in the row tables at 8 pixels a cell, so
// moving a widget there may mean moving a line here.
void mixer_backdrop_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    static constexpr uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
    tgt_box(x, y, 640, 264, black);
    tgt_pattern_border(x + 1, y + 1, 158, 262, 0);
    tgt_pattern_border(x + 160, y + 1, 159, 262, 1);
    tgt_pattern_border(x + 320, y + 1, 319, 210, 2);
    tgt_rect(x, y, 160, 264, white);
    tgt_rect(x + 159, y, 161, 264, white);
    tgt_rect(x + 319, y, 321, 212, white);
    // Sections of the two fader columns: value, transitions, map and options, generator.
    for (int32_t column = 0; column < 2; ++column) {
        const int32_t left = x + 5 + 160 * column, right = left + 150;
        for (int32_t row : {83, 123, 211}) tgt_line_dotted(left, y + row, right, y + row, 2, white);
        for (int32_t tick = 40; tick < 160; tick += 40)
            tgt_line_dotted(x + 160 * column + tick, y + 84, x + 160 * column + tick, y + 122, 4, white);
        tgt_rect_dotted(left, y + 147, 70, 64, 4, white);
        tgt_rect_dotted(left + 72, y + 147, 78, 64, 4, white);
    }
    // Sections of the master area: contrast, colorize, blur, key and generator rows.
    for (int32_t row : {51, 99, 147, 195}) tgt_line_dotted(x + 325, y + row, x + 634, y + row, 2, white);
}

// ---- building ----

const GuiRow* mixer_layout_table(int32_t window) {
    tables_init();
    // Uses the window number directly as the fader index, which needs MIXER_FADER1 to be 0 and the
    // other two to follow it.
    if (window >= MIXER_FADER1 && window <= MIXER_FADER3) return fader_widgets[window].rows.data();
    if (window == MIXER_MASTER) return mixer_master_rows();
    if (window == MIXER_ALL) return all_rows.data();
    return nullptr;
}

// The fader maps must be loaded and gui_preview_column set before the first call, because a later
// call returns at once and picks up no change. The tables come first, as the windows take their
// rows from them.
void mixer_windows_build() {
    if (built) return;
    built = true;
    tables_init();
    // Map numbers start at 0, so 10 maps give a top of 9. The bounds are written after
    // tables_init, which fills these numbers with the range 0..0.
    const int32_t top_map = fader_map_count - 1;
    for (FaderWidgets& w : fader_widgets) w.map.max = top_map;
    mixer_master_set_map_bound(top_map);
    for (Picture& thumb : mixer_map_thumbs) {
        pic_release(thumb);
        // The size has to agree with the mouse rectangle in map_wheel and with the thumbnails in
        // fader_maps, which map_thumb_refresh compares before it copies.
        pic_alloc8(thumb, 32, 24);
    }
    load_strip(mixer_strip_pictures[0], "velmora\\gui\\wmix_ccol.tga");
    load_strip(mixer_strip_pictures[1], "velmora\\gui\\wmix_keycl.tga");
    static const char* const titles[4] = {"MIXER FADER1", "MIXER FADER2", "MIXER FADER3", "MIXER MASTER"};
    // k is window number, title index and table number at once. These four get no place or size
    // and aren't registered, since MIXER ALL shows them as subwindows.
    for (int32_t k = 0; k < 4; ++k) {
        gui_window_init(&mixer_windows[k], titles[k], 0, 0, 0, 0);
        add_rows(mixer_windows[k], mixer_layout_table(k));
    }
    GuiWindow& all = mixer_windows[MIXER_ALL];
    gui_window_init(&all, "MIXER ALL", 20 * gui_preview_column, 62, 80, 34);
    gui_window_register(&all);
    add_rows(all, all_rows.data());
    for (GuiWindow& w : mixer_windows) gui_window_prepare(&w);
    gui_window_show(&all);
}

// Undoes mixer_windows_build: the windows go first, then the pictures their rows point at, then
// the guards. With tables_ready cleared the next build reads gui_preview_column again. The
// master's own guard is cleared as well, or its descriptors would not be refilled.
void mixer_windows_reset_for_test() {
    for (GuiWindow& w : mixer_windows) {
        gui_window_release(&w);
        gui_window_free_for_test(&w);
    }
    for (Picture& p : mixer_map_thumbs) pic_release(p);
    for (Picture& p : mixer_strip_pictures) pic_release(p);
    mixer_master_reset_for_test();
    tables_ready = false;
    built = false;
}
