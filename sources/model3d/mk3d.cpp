// "mk-3d": the module procedure, the model list, the parameter lines and the controls.
#include "sources/model3d/mk3d.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/text.h"
#include "core/textreader.h"
#include "core/timing.h"
#include "data/files.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "sources/model3d/mk3d_local.h"
#include "sources/model3d/mk3d_page.h"

// Runs a 3D source that shows two models: mk3d_source receives the messages and passes them on to
// loading, defaults, input, rendering, saving and parsing. The model list fills the model and
// sequence tables on load, and textures are gathered from the image cache on MSG_POSTLOAD, so
// parameter lines naming either resolve only after those steps. One table of keys ties parameter
// names to byte offsets in the state, and both parsing and saving walk it. Keys and MIDI encoders
// change the same state directly. State and dot styles are single globals, while the morph stores
// are kept per slot.
Mk3dState mk3d_state;
// Indexed by copy, then list line, then slot. The same file is loaded into each of these records,
// so the record of copy 0 and slot 0 can stand for the line when names are compared or saved.
Mk3dSlotModels mk3d_models[MK3D_COPIES][MK3D_MAX_MODELS];
int32_t mk3d_model_count = 0;
// Sequence index of each list line, -1 for a line outside any sequence. It is meaningful below
// mk3d_model_count, since loading sets it line by line.
int32_t mk3d_line_sequence[MK3D_MAX_MODELS];
Mk3dSequence mk3d_sequences[MK3D_MAX_SEQUENCES];
// Index of the newest sequence, not a count: -1 means none, and the next one goes to this value
// plus 1.
int32_t mk3d_last_sequence = -1;
Picture* mk3d_textures[MK3D_MAX_TEXTURES];
int32_t mk3d_texture_count = 0;
DotStyle mk3d_dot_styles[3];
// Per slot, row 0 keeps model 1's values from scale to rot_zadd and row 1 the matching run of
// model 2; the master_morph_store key fills both.
int32_t mk3d_morph_store[MK3D_SLOTS][2][MK3D_MORPH_VALUES];

namespace {

// ---- the model list ----

bool ends_with(const std::string& text, const char* tail) {
    // The size test comes first because text.size() - n would wrap around for a text shorter than
    // the tail. The comparison is case-sensitive.
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// A name with neither extension loads nothing, yet the line still takes its index in the list, so
// the numbers of later lines do not shift.
void load_line_models(int32_t line, const std::string& file) {
    const std::string path = "3dview\\" + file;
    for (int k = 0; k < MK3D_SLOTS; ++k) {
        for (int copy = 0; copy < MK3D_COPIES; ++copy) {
            Model3D& record = mk3d_models[copy][line].slot[k];
            if (ends_with(path, ".3d")) {
                model3d_load(path.c_str(), record);
            } else if (ends_with(path, ".3ds")) {
                model3ds_load(path.c_str(), record);
            }
        }
    }
}

void sequence_control(int32_t line, const std::string& control, const std::string& duration_text,
                      const std::string& repeat_text) {
    // Negative durations would run the sequence clock backwards: below 1 reads as 1000, as 0 does.
    int32_t duration = atoi_clamped(duration_text, INT_MIN, INT_MAX);
    if (duration < 1) duration = 1000;
    // Set before the cases, so a line that finds the sequence table or its sequence full ends up
    // outside a sequence instead of keeping an old index.
    mk3d_line_sequence[line] = -1;
    if (control == "is" && mk3d_last_sequence + 1 < MK3D_MAX_SEQUENCES) {
        const int32_t g = ++mk3d_last_sequence;
        Mk3dSequence& s = mk3d_sequences[g];
        // The same -1 that unloading and the new_interpol key store, so a new sequence begins in
        // the reset state.
        s.start.store(-1);
        s.line_count = 1;
        std::memset(s.durations, 0, sizeof s.durations);
        std::memset(s.lines, 0, sizeof s.lines);
        s.durations[0] = duration;
        s.lines[0] = line;
        // Repeating is the default: an empty or unknown fourth field gives 1, and only the exact
        // word "once" gives 0.
        s.repeat = repeat_text == "once" ? 0 : 1;
        mk3d_line_sequence[line] = g;
    } else if (control == "if" && mk3d_last_sequence >= 0 &&
               mk3d_sequences[mk3d_last_sequence].line_count < MK3D_MAX_SEQUENCE_LINES) {
        Mk3dSequence& s = mk3d_sequences[mk3d_last_sequence];
        const int32_t n = s.line_count;
        s.durations[n] = duration;
        s.lines[n] = line;
        s.line_count = n + 1;
        mk3d_line_sequence[line] = mk3d_last_sequence;
    }
}

}  // namespace

// Frees the records and puts the tables back to empty. It has to come before a second
// mk3d_load_models, which goes on from the current model count and would otherwise append the list
// again.
void mk3d_unload_models() {
    for (auto& copy : mk3d_models)
        for (auto& line : copy)
            for (Model3D& record : line.slot) {
                model3d_free(record);
                record.name[0] = 0;
            }
    mk3d_model_count = 0;
    mk3d_last_sequence = -1;
    for (int32_t& s : mk3d_line_sequence) s = -1;
    for (Mk3dSequence& s : mk3d_sequences) {
        s.start.store(-1);
        s.line_count = 0;
        s.repeat = 0;
    }
}

void mk3d_load_models() {
    char* text = nullptr;
    const int32_t size = load_file("3dview\\list.txt", &text, false);
    // Without a list the tables stay as they were, and the source runs with no new models.
    if (size < 0 || !text) return;
    const std::string_view view(text, static_cast<size_t>(size));
    int32_t position = 0;
    std::string line;
    while (mk3d_model_count < MK3D_MAX_MODELS && read_text_line(view, position, line, 511, true)) {
        if (!line.empty() && line[0] == ';') continue;
        const int32_t index = mk3d_model_count;
        load_line_models(index, csv_first_field(line));
        sequence_control(index, csv_second_field(line), csv_third_field(line), csv_fourth_field(line));
        // Raised after the line's models and sequence are in place, so code that checks indices
        // against the count does not accept a half-filled line.
        mk3d_model_count = index + 1;
    }
    free_file(text, size);
}

// ---- parameter lines ----

namespace {

// How a key's value is treated: clamped and plain go to a state field, model and texture resolve a
// name or a number, dot goes to the global dot styles, and the remaining three are commands that
// ignore the value.
enum class Kind : uint8_t { clamped, plain, model, texture, morph_go, morph_store, new_interpol, dot };

// One parameter key. The offsets are narrow integers, but the rows are constant and
// brace-initialised, so a field lying too far into the state for them fails to compile instead of
// being cut.
struct Key {
    const char* name;
    Kind kind;
    uint16_t offset;   // field in Mk3dState
    uint8_t byte;      // 1: an 8-bit field
    int32_t low, high; // for clamped
    int16_t start;     // field stamped with time_now, -1 none
    uint8_t set, member;  // dot keys
};

constexpr int16_t NO_START = -1;
// The field name is also the key text, so renaming a state field renames the parameter, and lines
// saved under the old name no longer match.
#define MK_I(f, lo, hi) Key{#f, Kind::clamped, offsetof(Mk3dState, f), 0, lo, hi, NO_START, 0, 0}
// For 8-bit fields. The byte flag has to agree with the field's real width: with 0, store would
// write four bytes and overrun the three fields behind it.
#define MK_B(f, lo, hi) Key{#f, Kind::clamped, offsetof(Mk3dState, f), 1, lo, hi, NO_START, 0, 0}
#define MK_IP(f) Key{#f, Kind::plain, offsetof(Mk3dState, f), 0, 0, 0, NO_START, 0, 0}
#define MK_REF(f, kind) Key{#f, kind, offsetof(Mk3dState, f), 0, 0, 0, NO_START, 0, 0}
// As MK_I, and parsing the key also writes the current time to field s.
#define MK_IS(f, lo, hi, s) Key{#f, Kind::clamped, offsetof(Mk3dState, f), 0, lo, hi, offsetof(Mk3dState, s), 0, 0}
#define MK_BS(f, lo, hi, s) Key{#f, Kind::clamped, offsetof(Mk3dState, f), 1, lo, hi, offsetof(Mk3dState, s), 0, 0}
#define MK_BPS(f, s) Key{#f, Kind::plain, offsetof(Mk3dState, f), 1, 0, 0, offsetof(Mk3dState, s), 0, 0}
// Commands carry offset 0 merely as a filler; their cases in mk3d_parse_line do not read it.
#define MK_CMD(name, kind) Key{name, kind, 0, 0, 0, 0, NO_START, 0, 0}
// The key text counts sets from 1 and the index from 0: MK_DOT(2, amp) makes "dot2_amp" with set 1
// and member DOT_amp.
#define MK_DOT(set, m) \
    Key{"dot" #set "_" #m, Kind::dot, 0, 0, -10000, 10000, NO_START, set - 1, DOT_##m}
#define MK_DOTS(set)                                                                                     \
    MK_DOT(set, col), MK_DOT(set, size), MK_DOT(set, size_wrap), MK_DOT(set, sin), MK_DOT(set, amp),    \
        MK_DOT(set, mul), MK_DOT(set, zsub), MK_DOT(set, size_sin), MK_DOT(set, size_amp), MK_DOT(set, size_mul)
// The motion keys of one model: an empty suffix names model 1's fields such as pos_x, and the
// suffix 2 names pos_x2 and so on. The order here is also the order in which they are saved.
#define MK_MOTION(sfx, lo, hi)                                                                                 \
    MK_I(pos_x##sfx, lo, hi), MK_I(pos_xs##sfx, lo, hi), MK_I(pos_xa##sfx, lo, hi), MK_I(pos_y##sfx, lo, hi),   \
        MK_I(pos_ys##sfx, lo, hi), MK_I(pos_ya##sfx, lo, hi), MK_I(pos_z##sfx, lo, hi), MK_I(pos_zs##sfx, lo, hi), \
        MK_I(pos_za##sfx, lo, hi), MK_I(rot_x##sfx, lo, hi), MK_I(rot_xs##sfx, lo, hi), MK_I(rot_xa##sfx, lo, hi), \
        MK_I(rot_xadd##sfx, lo, hi), MK_I(rot_y##sfx, lo, hi), MK_I(rot_ys##sfx, lo, hi),                       \
        MK_I(rot_ya##sfx, lo, hi), MK_I(rot_yadd##sfx, lo, hi), MK_I(rot_z##sfx, lo, hi),                       \
        MK_I(rot_zs##sfx, lo, hi), MK_I(rot_za##sfx, lo, hi), MK_I(rot_zadd##sfx, lo, hi),                      \
        MK_I(hor_s##sfx, lo, hi), MK_I(hor_e##sfx, lo, hi), MK_I(scale##sfx, lo, hi),                            \
        MK_I(scale_time##sfx, lo, hi), MK_I(scale_amp##sfx, lo, hi)

// Each value is an index into dot_members, so both lists must keep the same order; the size check
// below notices a missing entry but not two swapped ones.
enum DotMember : uint8_t {
    DOT_col, DOT_size, DOT_size_wrap, DOT_sin, DOT_amp, DOT_mul, DOT_zsub, DOT_size_sin, DOT_size_amp, DOT_size_mul
};
constexpr std::atomic<int32_t> DotStyle::*dot_members[] = {
    &DotStyle::col, &DotStyle::size, &DotStyle::size_wrap, &DotStyle::sin, &DotStyle::amp,
    &DotStyle::mul, &DotStyle::zsub, &DotStyle::size_sin, &DotStyle::size_amp, &DotStyle::size_mul,
};
static_assert(std::size(dot_members) == 10);

constexpr int32_t R1 = 100000, R9 = 900000;

// The saved keys first, in their saved order; the parse-only keys after them.
constexpr Key keys[] = {
    MK_B(keep_bg, 0, 1), MK_B(clear_bg, 0, 1), MK_I(levels, 0, 255), MK_B(overlay, 0, 255),
    MK_REF(model, Kind::model), MK_I(model_line, -R1, R1), MK_B(model_on, -R1, R1), MK_B(model_flat, -R1, R1),
    MK_I(model_flat_level, 0, 255), MK_B(model_tmap, -R1, R1), MK_REF(model_txt, Kind::texture),
    MK_I(model_alfa, -R1, R1), MK_B(model_dots, -R1, R1), MK_I(model_dots_alfa, -R1, R1), MK_MOTION(, -R1, R1),
    MK_REF(model2, Kind::model), MK_I(model2_line, -R9, R9), MK_B(model2_on, -R9, R9), MK_B(model2_flat, -R1, R1),
    MK_I(model2_flat_level, -R1, R1), MK_B(model2_tmap, -R9, R9), MK_REF(model2_txt, Kind::texture),
    MK_I(model2_alfa, -R1, R1), MK_B(model2_dots, -R1, R1), MK_I(model2_dots_alfa, -R1, R1), MK_MOTION(2, -R1, R1),
    MK_B(merge_on, -R1, R1), MK_I(merge_line, -R1, R1), MK_B(merge_dir, -R1, R1), MK_I(merge_alfa, -R1, R1),
    MK_I(merge_skip, -R1, R1), MK_B(merge_dots, -R1, R1), MK_I(merge_dots_alfa, -R1, R1),
    MK_B(col1_r, 0, R1), MK_B(col1_g, 0, R1), MK_B(col1_b, 0, R1), MK_B(col2_r, 0, R1), MK_B(col2_g, 0, R1),
    MK_B(col2_b, 0, R1), MK_B(col3_r, 0, R1), MK_B(col3_g, 0, R1), MK_B(col3_b, 0, R1), MK_B(col4_r, 0, R1),
    MK_B(col4_g, 0, R1), MK_B(col4_b, 0, R1), MK_B(col5_r, 0, R1), MK_B(col5_g, 0, R1), MK_B(col5_b, 0, R1),
    MK_DOTS(1), MK_DOTS(2), MK_DOTS(3),
    MK_B(fft_distort, -R1, R1), MK_I(distort_level, -R1, R1), MK_I(distort_type, -R1, R1),
    MK_I(distort_style, -R1, R1), MK_B(distort_component, -R1, R1), MK_B(distort_dir, -R1, R1),
    MK_BS(obj_morph, 0, 1, obj_morph_start), MK_I(obj_morph_type, 0, 255), MK_I(obj_morph_level, -R1, R1),
    MK_I(obj_morph_speed, 1, R1),
    MK_B(fft2_distort, -R1, R1), MK_I(distort2_level, -R1, R1), MK_I(distort2_type, -R1, R1),
    MK_I(distort2_style, -R1, R1), MK_B(distort2_component, -R1, R1), MK_B(distort2_dir, -R1, R1),
    MK_BS(obj2_morph, 0, 1, obj2_morph_start), MK_I(obj2_morph_type, 0, 255), MK_I(obj2_morph_level, -R1, R1),
    MK_I(obj2_morph_speed, 1, R1),
    MK_IP(render_effect), MK_IP(render2_effect), MK_IP(render_effect_level), MK_IP(render2_effect_level),
    // parse only
    MK_IS(pos_x_add, -R9, R9, pos_x_add_start), MK_IS(pos_y_add, -R9, R9, pos_y_add_start),
    MK_IS(pos_z_add, -R9, R9, pos_z_add_start),
    MK_I(master_rot_x, -R1, R1), MK_I(master_rot_y, -R1, R1), MK_I(master_rot_z, -R1, R1),
    MK_I(master_pos_x, -R1, R1), MK_I(master_pos_y, -R1, R1), MK_I(master_pos_z, -R1, R1),
    MK_I(master_scale, -R1, R1), MK_I(master_hor_s, -R1, R1),
    MK_B(master_on, 0, 1), MK_B(master_obj1_on, 0, 1), MK_B(master_obj2_on, 0, 1),
    MK_CMD("master_morph", Kind::morph_go), MK_I(master_morph_time, 0, R1), MK_CMD("master_morph_store", Kind::morph_store),
    MK_BPS(show_effect_obj1, show_effect_obj1_start), MK_I(show_effect_obj1_time, 0, R1),
    MK_BPS(show_effect_obj2, show_effect_obj2_start), MK_I(show_effect_obj2_time, 0, R1),
    MK_CMD("new_interpol", Kind::new_interpol),
};
// Saving takes the first MK3D_SAVED_KEYS rows by position, so a new saved key belongs before the
// parse-only rows and raises both constants, while a parse-only key goes behind them and raises
// this one.
static_assert(std::size(keys) == MK3D_KEY_COUNT);
static_assert(offsetof(Mk3dState, rot_zadd) - offsetof(Mk3dState, scale) == (MK3D_MORPH_VALUES - 1) * 4,
              "the morph store copies scale..rot_zadd as one run");
// Model 2 needs its own check because master_morph_store copies its run separately, starting at
// scale2.
static_assert(offsetof(Mk3dState, rot_zadd2) - offsetof(Mk3dState, scale2) == (MK3D_MORPH_VALUES - 1) * 4);

// Reaches a field by its byte offset with no type check, so the offset must be that of an int32_t
// field; byte_at is the counterpart for 8-bit ones.
int32_t& int_at(Mk3dState& s, uint16_t offset) { return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&s) + offset); }
uint8_t& byte_at(Mk3dState& s, uint16_t offset) { return *reinterpret_cast<uint8_t*>(reinterpret_cast<char*>(&s) + offset); }
int32_t value_at(const Mk3dState& s, const Key& k) {
    // The cast lets the two accessors serve a const state as well; the value is read and nothing
    // is written.
    Mk3dState& m = const_cast<Mk3dState&>(s);
    return k.byte ? byte_at(m, k.offset) : int_at(m, k.offset);
}

// An 8-bit field keeps the low byte of a value that was clamped to the key's wider range: 300 is
// stored as 44 and -1 as 255.
void store(Mk3dState& s, const Key& k, int32_t v) {
    if (k.byte) {
        byte_at(s, k.offset) = static_cast<uint8_t>(v & 0xff);
    } else {
        int_at(s, k.offset) = v;
    }
}

void parse_model(Mk3dState& s, const Key& k, const std::string& value) {
    const bool first = k.offset == offsetof(Mk3dState, model);
    int32_t& field = int_at(s, k.offset);
    for (int32_t i = 0; i < mk3d_model_count; ++i) {
        if (value == mk3d_models[0][i].slot[0].name) {
            field = i;
            return;
        }
    }
    const bool integer = is_int_text(value) != 0;
    if (integer) {
        const int32_t n = atoi_clamped(value, INT_MIN, INT_MAX);
        if (n >= 0 && n < mk3d_model_count) {
            field = n;
            return;
        }
    }
    // An integer outside the list is logged for model 1 but passed over quietly for model 2; an
    // unknown name is logged for both. With four models, "model,9" logs and "model2,9" does not.
    if (first || !integer) log_printf("3dview: model %s not found", value.c_str());
}

// Turns an image name into an index of mk3d_textures. A negative number is taken as it is, and
// mk3d_save_params writes it back as a number, so it survives saving and parsing.
void parse_texture(Mk3dState& s, const Key& k, const std::string& value) {
    int32_t& field = int_at(s, k.offset);
    const int32_t number = atoi_clamped(value, INT_MIN, INT_MAX);
    if (number < 0) {
        field = number;
        return;
    }
    // The cache is asked before the text is read as a number, so an image named "2" wins over
    // texture 2.
    if (Picture* p = img_cache_find(value.c_str())) {
        for (int32_t i = 0; i < mk3d_texture_count; ++i) {
            if (mk3d_textures[i] == p) {
                field = i;
                return;
            }
        }
        // The image is cached but not in the texture table, which takes pictures of kind 2; the
        // field stays unchanged and nothing is logged.
        return;
    }
    if (is_int_text(value)) {
        if (number < mk3d_texture_count) field = number;
        return;
    }
    log_printf("3dview: texture image %s not found", value.c_str());
}

}  // namespace

// Clears the whole state first, so what follows lists just the defaults that differ from 0. The
// dot styles lie outside the state and keep their values.
void mk3d_defaults(Mk3dState& s) {
    std::memset(&s, 0, sizeof s);
    s.model_line = s.model2_line = 1;
    s.model_on = 1;
    s.model_flat_level = s.model2_flat_level = 255;
    s.model_alfa = s.model2_alfa = 255;
    s.model_dots_alfa = s.model2_dots_alfa = 16;
    s.scale = s.scale2 = 2048;
    s.hor_e = s.hor_e2 = 1000;
    s.pos_xs = s.pos_ys = s.pos_zs = s.rot_xs = s.rot_ys = s.rot_zs = 1;
    s.pos_xs2 = s.pos_ys2 = s.pos_zs2 = s.rot_xs2 = s.rot_ys2 = s.rot_zs2 = 1;
    s.merge_line = 1;
    s.merge_alfa = 255;
    s.merge_dots_alfa = 16;
    s.clear_bg = 1;
    s.levels = 255;
    // Sets five colours of three bytes each to 255, which is white. It relies on col1_r to col5_b
    // lying side by side in the state.
    std::memset(&s.col1_r, 255, 15);
    s.distort_level = s.distort2_level = 128;
    s.distort_component = s.distort2_component = 7;
    s.obj_morph_level = s.obj2_morph_level = 1000;
    s.obj_morph_speed = s.obj2_morph_speed = 2000;
    s.master_on = s.master_obj1_on = s.master_obj2_on = 1;
    s.master_morph_start = -1;
    // These three have no row in the key table: they are neither saved nor parsed, and in this
    // code the MIDI encoders are what changes them.
    s.fft_bins = s.fft_gain = s.fft_floor = 64;
}

// Applies one "key,value" line to the state. The first row with exactly this name is used, and an
// unknown key is ignored without a log line. For example "levels,300" is clamped to 0..255 and
// stores 255.
void mk3d_parse_line(ModuleCall* call) {
    if (!call || !call->state || !call->param_line) return;
    Mk3dState& s = *static_cast<Mk3dState*>(call->state);
    const int slot = call->slot & 3;
    const std::string key = csv_first_field(call->param_line);
    const std::string value = csv_second_field(call->param_line);
    for (const Key& k : keys) {
        if (key != k.name) continue;
        switch (k.kind) {
            case Kind::clamped: store(s, k, atoi_clamped(value, k.low, k.high)); break;
            case Kind::plain: store(s, k, atoi_clamped(value, INT_MIN, INT_MAX)); break;
            case Kind::model: parse_model(s, k, value); break;
            case Kind::texture: parse_texture(s, k, value); break;
            case Kind::morph_go: s.master_morph_start = time_now.load(); break;
            // Each copy takes its size from the destination row; the static checks beside the key
            // table keep that equal to the run of fields from scale on.
            case Kind::morph_store:
                std::memcpy(mk3d_morph_store[slot][0], &s.scale, sizeof mk3d_morph_store[slot][0]);
                std::memcpy(mk3d_morph_store[slot][1], &s.scale2, sizeof mk3d_morph_store[slot][1]);
                break;
            // Resets the sequence that model 1's current line belongs to. The index is checked
            // first because the model field can outlive the list it was chosen from.
            case Kind::new_interpol:
                if (s.model >= 0 && s.model < mk3d_model_count && mk3d_line_sequence[s.model] >= 0)
                    mk3d_sequences[mk3d_line_sequence[s.model]].start.store(-1);
                break;
            case Kind::dot:
                (mk3d_dot_styles[k.set].*dot_members[k.member])
                    .store(k.member == DOT_size_wrap ? atoi_clamped(value, k.low, k.high) & 0xff
                                                     : atoi_clamped(value, k.low, k.high));
                break;
        }
        // The time is written even when the value did not change or is 0, so sending "obj_morph,1"
        // twice restarts the morph's clock.
        if (k.start != NO_START) int_at(s, static_cast<uint16_t>(k.start)) = time_now.load();
        return;
    }
}

// Writes the saved keys as "key,value" lines through the caller's callback. Models and textures go
// out by name, so a saved set still finds them after the list or the image cache changes its
// order.
void mk3d_save_params(ModuleCall* call) {
    if (!call || !call->state || !call->save_line) return;
    const Mk3dState& s = *static_cast<const Mk3dState*>(call->state);
    std::string line;
    for (int i = 0; i < MK3D_SAVED_KEYS; ++i) {
        const Key& k = keys[i];
        line = k.name;
        line += ',';
        switch (k.kind) {
            case Kind::model: {
                const int32_t v = value_at(s, k);
                // An index outside the list leaves the value empty, giving the line "model,",
                // instead of reading a record that is not loaded.
                if (v >= 0 && v < mk3d_model_count) line += mk3d_models[0][v].slot[0].name;
                break;
            }
            case Kind::texture: {
                const int32_t v = value_at(s, k);
                if (v < 0) {
                    line += std::to_string(v);
                } else {
                    line += img_cache_name_of(v < mk3d_texture_count ? mk3d_textures[v] : nullptr);
                }
                break;
            }
            case Kind::dot: line += std::to_string((mk3d_dot_styles[k.set].*dot_members[k.member]).load()); break;
            default: line += std::to_string(value_at(s, k)); break;
        }
        call->save_line(call->save_context, line.c_str());
    }
}

// ---- controls ----

namespace {

// Steps an index by one and wraps at both ends; of delta, just the sign counts. With count 4, 3
// goes forward to 0 and 0 goes back to 3.
int32_t step_wrap(int32_t v, int32_t delta, int32_t count) {
    if (delta > 0) return v + 1 < count ? v + 1 : 0;
    return v - 1 < 0 ? count - 1 : v - 1;
}

// Levels of the digit keys, roughly doubling from key to key: 1 gives 1, 5 gives 16, 8 gives the
// default of 128 and 9 gives 255.
constexpr int32_t distort_levels[10] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 255};

// Keys of the two deformation tables; `second` picks model 2's fields.
void deform_key(Mk3dState& s, uint8_t key, bool second) {
    // References to the chosen model's fields let one switch serve both models.
    int32_t& level = second ? s.distort2_level : s.distort_level;
    int32_t& type = second ? s.distort2_type : s.distort_type;
    int32_t& style = second ? s.distort2_style : s.distort_style;
    uint8_t& component = second ? s.distort2_component : s.distort_component;
    uint8_t& dir = second ? s.distort2_dir : s.distort_dir;
    if (key >= '0' && key <= '9') {
        level = distort_levels[key - '0'];
        return;
    }
    switch (key) {
        case 'Q': type = 0; break;
        case 'W': type = 1; break;
        case 'E': type = 2; break;
        case 'R': type = 3; break;
        case 'Z': style = 0; break;
        case 'X': style = 1; break;
        case 'C': style = 2; break;
        case 'V': style = 3; break;
        case 'A': style = 4; break;
        // B, N and M each flip one bit of the mask: from the default 7, N gives 5 and a second
        // press gives 7 again. J, K and L do the same for dir.
        case 'B': component ^= 4; break;
        case 'N': component ^= 2; break;
        case 'M': component ^= 1; break;
        case 'J': dir ^= 4; break;
        case 'K': dir ^= 2; break;
        case 'L': dir ^= 1; break;
        // Puts type, style, component and dir back to their defaults but leaves the level and the
        // on flag alone.
        case 'I':
            style = 0;
            type = 0;
            component = 7;
            dir = 0;
            break;
        case 'D':
            if (second) {
                s.fft2_distort ^= 1;
            } else {
                s.fft_distort ^= 1;
                log_printf("fft distort: %d", s.fft_distort);
            }
            break;
        case 'T': {
            uint8_t& on = second ? s.obj2_morph : s.obj_morph;
            on ^= 1;
            // The start time is taken when the morph is switched on; switching it off leaves the
            // old one in place.
            if (on == 1) (second ? s.obj2_morph_start : s.obj_morph_start) = time_now.load();
            break;
        }
        default:
            // The keys below exist for model 1 alone, so with Alt held they do nothing.
            if (second) break;
            if (key == 'Y') s.obj_morph_type = (s.obj_morph_type + 1) % 2;
            if (key == 'H') s.obj_morph_level += 10;
            // The test before subtracting keeps the level above 0: 20 becomes 10, and 10 stays.
            // The speed is held above 0 in the same way with steps of 500.
            if (key == 'G' && s.obj_morph_level > 10) s.obj_morph_level -= 10;
            if (key == 'P') s.obj_morph_speed += 500;
            if (key == 'O' && s.obj_morph_speed > 500) s.obj_morph_speed -= 500;
            break;
    }
}

void plain_key(Mk3dState& s, uint8_t key) {
    const int32_t now = time_now.load();
    switch (key) {
        // With an empty list, stepping back from 0 would give -1, so the model keys do nothing
        // until a model is loaded.
        case 'Q': if (mk3d_model_count > 0) s.model = step_wrap(s.model, -1, mk3d_model_count); break;
        case 'W': if (mk3d_model_count > 0) s.model = step_wrap(s.model, 1, mk3d_model_count); break;
        case 'E': s.model_txt = step_wrap(s.model_txt, -1, mk3d_texture_count); break;
        case 'R': s.model_txt = step_wrap(s.model_txt, 1, mk3d_texture_count); break;
        case 'T': s.model_tmap ^= 1; break;
        case 'Y': s.model_flat ^= 1; break;
        case 'U': s.model_on ^= 1; break;
        // Starts model 1's effect with a fixed time of 1000 from now; the parameter keys can set
        // other times. L does the same for model 2.
        case 'P':
            s.show_effect_obj1 = 1;
            s.show_effect_obj1_time = 1000;
            s.show_effect_obj1_start = now;
            break;
        case 'A': if (mk3d_model_count > 0) s.model2 = step_wrap(s.model2, -1, mk3d_model_count); break;
        case 'S': if (mk3d_model_count > 0) s.model2 = step_wrap(s.model2, 1, mk3d_model_count); break;
        case 'D': s.model2_txt = step_wrap(s.model2_txt, -1, mk3d_texture_count); break;
        case 'F': s.model2_txt = step_wrap(s.model2_txt, 1, mk3d_texture_count); break;
        case 'G': s.model2_tmap ^= 1; break;
        case 'H': s.model2_flat ^= 1; break;
        case 'J': s.model2_on ^= 1; break;
        case 'L':
            s.show_effect_obj2 = 1;
            s.show_effect_obj2_time = 1000;
            s.show_effect_obj2_start = now;
            break;
        case 'M': s.merge_on ^= 1; break;
        default: break;
    }
}

// Three relative encoders move three fields chosen by the modifiers: Alt the fft settings, Shift
// the position, neither the added rotation. Ctrl makes position and rotation steps ten times
// larger. With Shift, pos_x at 9995 and a step of 2 gives 10015, which is cut to 10000.
void midi_encoders(Mk3dState& s, const InputEvent& e, int slot) {
    if (e.lalt && e.shift) return;
    int32_t* targets[3];
    int32_t scale = 1, low = 0, high = 0;
    int32_t lows[3], highs[3];
    if (e.lalt) {
        targets[0] = &s.fft_gain;
        targets[1] = &s.fft_bins;
        targets[2] = &s.fft_floor;
        lows[0] = 1, highs[0] = 256, lows[1] = 1, highs[1] = 1024, lows[2] = 0, highs[2] = 256;
    } else {
        const bool position = e.shift != 0;
        targets[0] = position ? &s.pos_x : &s.rot_xadd;
        targets[1] = position ? &s.pos_y : &s.rot_yadd;
        targets[2] = position ? &s.pos_z : &s.rot_zadd;
        scale = position ? (e.lctrl ? 100 : 10) : (e.lctrl ? 1000 : 100);
        low = position ? -10000 : -40000;
        high = -low;
        for (int i = 0; i < 3; ++i) lows[i] = low, highs[i] = high;
    }
    for (int i = 0; i < 3; ++i) {
        const MidiRelative& m = e.midi_relative[slot][i];
        // An encoder that did not move leaves its field alone; otherwise a position of 50000 set
        // by a parameter line would be pulled to 10000 as soon as a neighbouring encoder turned.
        if (!m.changed) continue;
        *targets[i] = clamp_int(*targets[i] + m.step * scale, lows[i], highs[i]);
    }
}

void handle_input(ModuleCall* call) {
    if (!call->input || !call->state) return;
    Mk3dState& s = *static_cast<Mk3dState*>(call->state);
    const InputEvent& e = *call->input;
    if (e.event_type == INPUT_MIDI_CC) {
        midi_encoders(s, e, call->slot & 3);
        return;
    }
    // Key releases and other events end here, so a toggle flips once per key-down event and not
    // again on release.
    if (e.event_type != INPUT_KEY_DOWN) return;
    if (!e.ctrl) {
        plain_key(s, e.key);
    } else {
        // Ctrl selects the deformation keys, and Alt on top of it picks model 2.
        deform_key(s, e.key, e.lalt != 0);
    }
}

// Appends the cached pictures of kind 2 in cache order. Texture numbers therefore count these
// pictures alone: with kinds 2, 1, 2 in the cache, the third picture becomes texture 1.
void collect_textures() {
    const int n = img_cache_count();
    for (int i = 0; i < n && i < MK3D_MAX_TEXTURES; ++i) {
        Picture* p = img_cache_get(i);
        if (p && p->kind == 2 && mk3d_texture_count < MK3D_MAX_TEXTURES) mk3d_textures[mk3d_texture_count++] = p;
    }
}

}  // namespace

// Handles one message, chosen by its low byte, for whichever slot calls. The state block and its
// size are handed back after each message, including unknown ones, and the result is 0 in all
// cases.
int mk3d_source(int message, ModuleCall* call) {
    if (!call) return 0;
    switch (message & 0xff) {
        case MSG_LOAD:
            mk3d_load_models();
            mk3d_dots_load();
            for (Picture*& p : mk3d_textures) p = nullptr;
            break;
        case MSG_DEFAULTS:
            // Resets the one state that all slots share, while the kept frame cleared next belongs
            // to the calling slot alone.
            mk3d_defaults(mk3d_state);
            if (uint32_t* kept = mk3d_kept_frame(call->slot & 3))
                std::memset(kept, 0, size_t{4} * screen_width * screen_height);
            break;
        case MSG_INPUT: handle_input(call); break;
        case MSG_RENDER: mk3d_render(call); break;
        case MSG_SAVE: mk3d_save_params(call); break;
        case MSG_PARSE: mk3d_parse_line(call); break;
        case MSG_CLOSE:
            // Drops the slot's references to other slots' pictures, so none stay marked after the
            // source is closed.
            for (uint8_t& flag : mixer_frame.slot_refs[call->slot & 3]) flag = 0;
            break;
        case MSG_POSTLOAD: collect_textures(); break;
        case MSG_GUI:
            mk3d_page_build(0);
            mk3d_page_build(1);
            call->gui_page = &mk3d_pages[0];
            call->gui_page2 = &mk3d_pages[1];
            break;
        default: break;
    }
    call->state_block = &mk3d_state;
    call->state_size = sizeof(Mk3dState);
    return 0;
}
