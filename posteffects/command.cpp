// Parameter lines: one line into a set (posteffects_command) and a set written as lines
// (posteffects_save), both from one table of keys in the order the lines are written.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/text.h"
#include "gfx/image_cache.h"
#include "posteffects/combos.h"
#include "posteffects/geometry.h"
#include "posteffects/lines.h"
#include "posteffects/load.h"
#include "posteffects/module.h"

namespace {
// A field of the set: its byte offset and width (1 or 4).
struct Ref {
    // Sixteen bits are enough because the assertion below keeps the set under 65536 bytes.
    uint16_t offset;
    uint8_t width;  // 0: no field
};
// PB is for one byte fields and PI for int32_t fields. Nothing checks the choice against the
// field's real type, and PI on a byte field would overwrite the three bytes after it.
#define PB(f) Ref{static_cast<uint16_t>(offsetof(PosteffectParams, f)), 1}
#define PI(f) Ref{static_cast<uint16_t>(offsetof(PosteffectParams, f)), 4}
static_assert(sizeof(PosteffectParams) < 65536);

// Reads a field as a number whatever its width. Any width other than 1 is read as four bytes, so
// rows without a field must not get here: with offset 0 they would yield the start of the set.
int32_t get(const PosteffectParams& s, Ref r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&s) + r.offset;
    if (r.width == 1) return *p;
    int32_t v;
    // Copying the bytes avoids reading an int32_t through a pointer of another type.
    std::memcpy(&v, p, 4);
    return v;
}
void put(PosteffectParams& s, Ref r, int32_t v) {
    auto* p = reinterpret_cast<uint8_t*>(&s) + r.offset;
    // Only the low byte is stored, so callers bring the value into range first. A width of 0
    // writes nothing.
    if (r.width == 1)
        *p = static_cast<uint8_t>(v);
    else if (r.width == 4)
        std::memcpy(p, &v, 4);
}

// Upper bounds that follow the screen or the loaded lists.
enum : int32_t { HI_WIDTH = -1001, HI_HEIGHT = -1002, HI_SCREEN_HEIGHT = -1003, HI_FONTS = -1004, HI_MAPS = -1005 };
// Turns the marker bounds into real ones at the moment a line is read, so a new screen size or
// list counts from the next line on. On a screen 640 wide HI_WIDTH gives 639. Ordinary bounds come
// back as they are, which requires that no row uses one of the marker values as a real limit.
int32_t bound(int32_t hi) {
    switch (hi) {
    case HI_WIDTH: return screen_width - 1;
    case HI_HEIGHT: return screen_height - 1;
    case HI_SCREEN_HEIGHT: return screen_height;
    // With nothing loaded the range is empty: such fields hold 0.
    case HI_FONTS: return pe_font_count > 0 ? pe_font_count - 1 : 0;
    case HI_MAPS: return pe_offset_map_count > 0 ? pe_offset_map_count - 1 : 0;
    default: return hi;
    }
}

// The kinds differ mainly in what they do with empty or unknown text: some keep the field,
// K_SWITCH takes it as on.
enum Kind : uint8_t {
    K_NONE,
    K_NUM,     // number lo..hi, clamped
    K_ONOFF,   // "off" 0, "on" 1, else whether the number is nonzero
    K_MODE,    // a generator mode
    K_LIST,    // a word of the list or its number
    K_FIXED,   // only the words of the list
    K_SWITCH,  // "off" or "0" off, anything else on
    K_PLAIN,   // "on", "1", empty on; "off", "0" off; else unchanged
    K_STRICT,  // "on", "1" on; "off", "0" off; else unchanged
};

// Describes how one piece of text becomes a field's value. The range matters to K_NUM and the
// words to K_LIST and K_FIXED; the save also takes its words from here, so reading and writing
// share one list.
struct Val {
    Kind kind;
    Ref ref;
    int32_t lo, hi;
    const char* words;
};
constexpr Val none() { return {K_NONE, {0, 0}, 0, 0, nullptr}; }
constexpr Val num(Ref r, int32_t lo, int32_t hi) { return {K_NUM, r, lo, hi, nullptr}; }
constexpr Val onoff(Ref r) { return {K_ONOFF, r, 0, 1, nullptr}; }
constexpr Val mode(Ref r) { return {K_MODE, r, 0, 0, nullptr}; }
constexpr Val list(Ref r, const char* w) { return {K_LIST, r, 0, 0, w}; }
constexpr Val fixed(Ref r, const char* w) { return {K_FIXED, r, 0, 0, w}; }
// Anything but "off" and "0" switches on here, even an empty value, whereas plain and strict leave
// the field alone on unknown text.
constexpr Val sw(Ref r) { return {K_SWITCH, r, 0, 1, nullptr}; }
constexpr Val plain(Ref r) { return {K_PLAIN, r, 0, 1, nullptr}; }
constexpr Val strict(Ref r) { return {K_STRICT, r, 0, 1, nullptr}; }

// In these lists a word's place is the number stored in the field. Moving a word changes what
// existing sets in memory and numeric values in lines mean, so new words belong at the end.
constexpr const char* SQR = "sqr|hor|ver";
constexpr const char* M816 = "8|8_interpol|8_smooth|16|16_interpol|16_smooth";
constexpr const char* V3D = "line_luma|line_rgb|wire_luma|wire_rgb|alfa_luma";
constexpr const char* FADERS = "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv";
// The first ten words match FADERS, so their numbers agree in both lists and "alfa" takes 10.
constexpr const char* OVERLAY_FADERS = "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv|alfa";
constexpr const char* MEDIAN = "hor|ver";
constexpr const char* CRT = "v1|v2|v3";
constexpr const char* RGBSPLIT = "int|rot|int+rot";
constexpr const char* INTERVAL = "saw|trg|sin|sqr|rnd";
constexpr const char* RANDOM = "all|hor|ver";
constexpr const char* PIXSORT = "rgb_asc|rgb_dsc|gray_asc|gray_dsc";
constexpr const char* LUMA4 = "light_luma|dark_luma|light_rgb|dark_rgb";
constexpr const char* EMBOSS3 = "normal|light|shadow";
constexpr const char* CNTR = "cntr_luma|light_luma|dark_luma|cntr_rgb|light_rgb|dark_rgb";
constexpr const char* UPDOWN = "up|down";

// How a row is written by the save.
enum Save : uint8_t {
    S_NONE,    // never
    S_BARE,    // the key alone while the field is on
    S_NUM,     // "key,%d"
    S_IFSET,   // "key,%d" while the field is not 0
    S_WORD,    // "key,word" of the field's list
    S_ONOFF,   // "key,on" or "key,off"
    S_CUSTOM,  // the row's own writer
};

// A line already split into its fields and cut to length by pe_parse_line. A missing field is an
// empty string, which several readers treat differently from "off".
struct Line {
    std::string key, value, third, fourth;
};

using ParseFn = void (*)(PosteffectParams& s, const Line& line, int channel);
using SaveFn = void (*)(const PosteffectParams& s, const SaveSink& out);

// Lets an empty value go through the level's reader too. The save writes such a switch as a bare
// key, so the level's own row has to stand after the switch's row to put the saved level back.
enum : uint8_t { EMPTY_SETS_LEVEL = 1 };

// One row serves both directions: pe_parse_line finds it by key, and pe_save_lines visits the rows
// in table order. Reading goes through parse when the row has one, otherwise through read_row with
// main, level and third. Writing follows save and uses main's field. A row without a main field
// must therefore have S_NONE or S_CUSTOM, and S_CUSTOM needs a writer.
struct KeyRow {
    const char* key;
    Val main;    // the field the key sets, or the effect's switch
    Val level;   // switch + level: what a value other than a switch word sets
    Val third;   // what a non-empty third field sets
    uint8_t flags;
    Save save;
    ParseFn parse;  // a row's own reader (null: by main, level and third)
    SaveFn write;   // S_CUSTOM
};

// "0" and "1" count as switch words, so on a switch with a level they never set the level to 0 or
// 1.
bool is_off(const std::string& v) { return v == "off" || v == "0"; }
bool is_on(const std::string& v) { return v == "on" || v == "1"; }

// Stores the place of the word that equals the text exactly, letter case included. An empty entry
// marks the end of the list, and the field is then left as it was.
bool read_word(PosteffectParams& s, const Val& v, const std::string& text) {
    for (int i = 0;; ++i) {
        const std::string entry = option_entry(v.words, i);
        if (entry.empty()) return false;
        if (entry == text) {
            put(s, v.ref, i);
            return true;
        }
    }
}

// One value into its field; text that does not fit the kind keeps the field.
void read_value(PosteffectParams& s, const Val& v, const std::string& text) {
    switch (v.kind) {
    case K_NONE: break;
    // Out of range numbers are pulled to the nearest bound: 300 in a range of 0 to 255 stores 255.
    // The upper bound is worked out now, since it may depend on the screen or on loaded lists.
    case K_NUM: put(s, v.ref, atoi_clamped(text, v.lo, bound(v.hi))); break;
    case K_ONOFF: put(s, v.ref, parse_on_off(text)); break;
    case K_MODE:
        // The touch pad's modes come back as themselves, so saved sets keep them.
        if (text == "75" || text == "76" || text == "77")
            put(s, v.ref, decimal_value(text));
        else
            put(s, v.ref, parse_gen_selector(text));
        break;
    case K_LIST: {
        // Keeps the choice, so "mosaic816" with no value switches the effect on without touching
        // its type.
        if (text.empty()) break;
        // A word first: the MOSAIC 8/16 list has the words "8" and "16", which the save
        // writes and which as numbers would name no word.
        if (read_word(s, v, text)) break;
        // Starts from the current choice and hands it to the parser to change. The variable is a
        // byte, so list fields are declared with PB.
        uint8_t index = static_cast<uint8_t>(get(s, v.ref));
        parse_option_index(index, text, v.words);
        put(s, v.ref, index);
        break;
    }
    // The result is not needed: an unknown word has left the field alone, and numbers are not
    // accepted for this kind.
    case K_FIXED: read_word(s, v, text); break;
    case K_SWITCH: put(s, v.ref, is_off(text) ? 0 : 1); break;
    case K_PLAIN:
        if (is_on(text) || text.empty()) put(s, v.ref, 1);
        else if (is_off(text)) put(s, v.ref, 0);
        break;
    case K_STRICT:
        if (is_on(text)) put(s, v.ref, 1);
        else if (is_off(text)) put(s, v.ref, 0);
        break;
    }
}

// Handles rows without a reader of their own, in two shapes: a plain field, or a switch with a
// level. For "dither,40,2" the switch goes on, the level becomes 40 and the type 2.
void read_row(PosteffectParams& s, const KeyRow& row, const Line& line) {
    if (row.level.kind == K_NONE) {
        read_value(s, row.main, line.value);
        if (row.third.kind != K_NONE && !line.third.empty()) read_value(s, row.third, line.third);
        return;
    }
    // Switch + level.
    if (is_off(line.value)) {
        // Off leaves the level and the third field as they are, so the effect returns with its old
        // settings.
        put(s, row.main.ref, 0);
        return;
    }
    put(s, row.main.ref, 1);
    // A plain "on" ends here, before the third field: "dither,on,2" leaves the type unchanged.
    if (is_on(line.value)) return;
    // Without the flag an empty value skips the level but not the third field, so "trashhold,,rgb"
    // switches on, keeps the level and sets the mix.
    if (!line.value.empty() || (row.flags & EMPTY_SETS_LEVEL)) read_value(s, row.level, line.value);
    if (row.third.kind != K_NONE && !line.third.empty()) read_value(s, row.third, line.third);
}

// ---- Rows with readers and writers of their own ----

void parse_init(PosteffectParams& s, const Line&, int channel) {
    // The defaults are built in pe_edit_block, not in the set passed in, so the copy after this
    // call is what resets the set. The edit block's former contents are lost.
    posteffects_defaults(channel);
    std::memcpy(&s, &pe_edit_block, sizeof s);
}
// Written first and unconditionally. Most switches write nothing while off, so reading a saved set
// back depends on this line restoring the defaults before the others arrive.
void save_init(const PosteffectParams&, const SaveSink& out) { out("init"); }

void parse_allfx_on(PosteffectParams& s, const Line&, int) { s.allfx = 1; }
void parse_allfx_off(PosteffectParams& s, const Line&, int) { s.allfx = 0; }
void save_allfx(const PosteffectParams& s, const SaveSink& out) {
    // Only the off state gets a line; the on state relies on what "init" puts back.
    if (!s.allfx) out("allfx_off");
}
void parse_plusfx_on(PosteffectParams& s, const Line&, int) { s.plusfx = 1; }
void parse_plusfx_off(PosteffectParams& s, const Line&, int) { s.plusfx = 0; }
void save_plusfx(const PosteffectParams& s, const SaveSink& out) {
    if (!s.plusfx) return;
    out("plusfx_on");
    // The position is written only while the switch is on, so saving with it off drops the
    // position.
    out("plusfx_pos," + std::to_string(s.plusfx_pos));
}

// Serves both "strobo" and "strobo_nega". The switch and the fade direction move together, and
// text that is neither a switch word nor empty changes neither.
void parse_strobo(PosteffectParams& s, const Line& line, int) {
    if (is_on(line.value) || line.value.empty()) s.strobo = s.strobo_fade_dir = 1;
    else if (is_off(line.value)) s.strobo = s.strobo_fade_dir = 0;
}

void parse_zoom2x(PosteffectParams& s, const Line& line, int) {
    // Both fields get the same value, so the switch and its target agree as soon as the line is
    // read.
    s.zoom2x = s.zoom2x_target = is_off(line.value) ? 0 : 1;
}

// The channel's sharp ZOOM table follows the new size at once.
void parse_zoom_size(PosteffectParams& s, const Line& line, int channel) {
    s.zoom_size = atoi_clamped(line.value, 0, 640);
    // Without a valid channel or an allocated table only the size is stored.
    if (channel < 0 || channel >= PE_CHANNELS || !pe_zoom_maps[channel]) return;
    // The table's size stops at half the screen width while the set keeps the number asked for:
    // 640 on a screen 640 wide stores 640 but fills the table for 320.
    const int32_t b = std::min(s.zoom_size, screen_width / 2);
    pe_zoom_channel_table(channel, b);
    // Records the capped size the table was filled for, which may differ from zoom_size.
    s.zoom_map_size = b;
}

// Twirl and lens share one switch and a flag that tells them apart, so turning one on replaces the
// other, and "off" under either key stops whichever is running.
void set_lens_twirl(PosteffectParams& s, const Line& line, bool twirl) {
    if (is_off(line.value)) {
        s.lens_twirl = 0;
        return;
    }
    s.lens_twirl = 1;
    s.twirl = twirl ? 1 : 0;
    // The levels are globals and not part of the set, so a line read for one channel changes them
    // for the others too. An empty value also passes through here and writes the level.
    if (!is_on(line.value)) (twirl ? pe_twirl_level : pe_lens_level) = atoi_clamped(line.value, 0, 255);
}
void parse_twirl(PosteffectParams& s, const Line& line, int) { set_lens_twirl(s, line, true); }
void parse_lens(PosteffectParams& s, const Line& line, int) { set_lens_twirl(s, line, false); }
void parse_twirl_level(PosteffectParams&, const Line& line, int) { pe_twirl_level = atoi_clamped(line.value, 0, 255); }
void parse_lens_level(PosteffectParams&, const Line& line, int) { pe_lens_level = atoi_clamped(line.value, 0, 255); }
void save_lens_twirl(const PosteffectParams& s, const SaveSink& out) {
    if (!s.lens_twirl) return;
    if (s.twirl) {
        out("twirl");
        // Has to follow the bare key: reading "twirl" with no value writes the level as well, and
        // this line then puts the right one back. The lens pair below works the same way.
        out("twirl_level," + std::to_string(pe_twirl_level));
    } else {
        out("lens");
        out("lens_level," + std::to_string(pe_lens_level));
    }
}

// Steps and words are paired by position, for reading and for saving.
constexpr int32_t LEVEL_STEPS[5] = {255, 191, 127, 63, 0};
constexpr const char* LEVEL_WORDS[5] = {"on", "75%", "50%", "25%", "off"};
// "red_on" ... "blue_off": the key names colour and level at once.
bool parse_level_word(PosteffectParams& s, const std::string& key) {
    static constexpr const char* colours[3] = {"red_", "green_", "blue_"};
    int32_t* const fields[3] = {&s.red_level, &s.green_level, &s.blue_level};
    for (int c = 0; c < 3; ++c) {
        const std::string_view k = key;
        if (!k.starts_with(colours[c])) continue;
        const std::string_view rest = k.substr(std::strlen(colours[c]));
        for (int i = 0; i < 5; ++i)
            if (rest == LEVEL_WORDS[i]) {
                *fields[c] = LEVEL_STEPS[i];
                return true;
            }
    }
    return false;
}
void parse_rgb_level(PosteffectParams& s, const Line& line, int) {
    s.red_level = s.green_level = s.blue_level = atoi_clamped(line.value, 0, 255);
}
// Writes the word form when a level is exactly one of the five steps and the number otherwise: 191
// gives "red_75%" and 100 gives "red_level,100". This one writer covers the levels and their
// generators, so the rows that read them are marked S_NONE.
void save_levels(const PosteffectParams& s, const SaveSink& out) {
    static constexpr const char* names[3] = {"red", "green", "blue"};
    const int32_t levels[3] = {s.red_level, s.green_level, s.blue_level};
    const uint8_t gens[3] = {s.red_level_gen, s.green_level_gen, s.blue_level_gen};
    for (int c = 0; c < 3; ++c) {
        const std::string name = names[c];
        // -1 means no step matched. The five steps are distinct, so at most one can.
        int word = -1;
        for (int i = 0; i < 5; ++i)
            if (levels[c] == LEVEL_STEPS[i]) word = i;
        out(word >= 0 ? name + "_" + LEVEL_WORDS[word] : name + "_level," + std::to_string(levels[c]));
        // The generator line appears only when one is set; otherwise the value from "init" stands.
        if (gens[c]) out(name + "_level_gen," + std::to_string(gens[c]));
    }
}

// Takes red, green and blue from the second, third and fourth fields, each clamped by itself to 0
// to 255.
void read_colour(const Line& line, int32_t* r, int32_t* g, int32_t* b) {
    *r = atoi_clamped(line.value, 0, 255);
    *g = atoi_clamped(line.third, 0, 255);
    *b = atoi_clamped(line.fourth, 0, 255);
}
// Writes the form read_colour takes back, for example "high_color,255,128,0".
std::string colour_line(const char* key, int32_t r, int32_t g, int32_t b) {
    return std::string(key) + "," + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}
void parse_high_color(PosteffectParams& s, const Line& l, int) { read_colour(l, &s.high_color_r, &s.high_color_g, &s.high_color_b); }
void parse_low_color(PosteffectParams& s, const Line& l, int) { read_colour(l, &s.low_color_r, &s.low_color_g, &s.low_color_b); }
// Writes both colours from the "high_color" row, which is why the "low_color" row has no writer.
// The gradient colours are split between their two rows in the same way.
void save_threshold_colours(const PosteffectParams& s, const SaveSink& out) {
    out(colour_line("high_color", s.high_color_r, s.high_color_g, s.high_color_b));
    out(colour_line("low_color", s.low_color_r, s.low_color_g, s.low_color_b));
}
void parse_grad_high(PosteffectParams& s, const Line& l, int) { read_colour(l, &s.grad_high_r, &s.grad_high_g, &s.grad_high_b); }
void parse_grad_low(PosteffectParams& s, const Line& l, int) { read_colour(l, &s.grad_low_r, &s.grad_low_g, &s.grad_low_b); }
void save_grad_colours(const PosteffectParams& s, const SaveSink& out) {
    out(colour_line("grad_high_color", s.grad_high_r, s.grad_high_g, s.grad_high_b));
    out(colour_line("grad_low_color", s.grad_low_r, s.grad_low_g, s.grad_low_b));
}

void parse_gapper(PosteffectParams& s, const Line& line, int) {
    if (is_off(line.value)) {
        s.gapper = 0;
        return;
    }
    s.gapper = 1;
    // The range starts at 2, so "1" can only mean the switch. "gapper,8" sets 8 frames, while a
    // bare "gapper" keeps the number it had.
    if (!is_on(line.value) && !line.value.empty()) s.gapper_frames = atoi_clamped(line.value, 2, 64);
    // Any line that switches the effect on starts the countdown afresh, even if it was already
    // running.
    s.gapper_countdown = s.gapper_frames;
}
void parse_gapper_frames(PosteffectParams& s, const Line& line, int) {
    // The countdown restarts with the new length, so it cannot stand above the number of frames.
    s.gapper_frames = s.gapper_countdown = atoi_clamped(line.value, 2, 64);
}

// Compares without regard to the case of ASCII letters. The lengths are compared first, which also
// keeps the index inside both texts.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// Accepts a position in the list or a name. Names are tried only when the text is not a number, so
// a map whose name is a whole number can be chosen by position only.
void parse_grad_map_pic(PosteffectParams& s, const Line& line, int) {
    const int count = engine_hooks.mixer.fader_map_count();
    if (is_int_text(line.value)) {
        // With no maps loaded count - 1 would be -1, so the position falls back to 0.
        s.grad_map_pic = count > 0 ? atoi_clamped(line.value, 0, count - 1) : 0;
        return;
    }
    for (int i = 0; i < count; ++i) {
        const char* name = engine_hooks.mixer.fader_map_key(i);
        if (name && same_text(name, line.value)) {
            // The first match wins when two maps share a name. If none matches, the old choice
            // stays and the log tells of it.
            s.grad_map_pic = i;
            return;
        }
    }
    log_printf("Posteffects grad map: offset map image %.80s not found", line.value.c_str());
}
// Saves the name and not the position, since a position means something only for the list loaded
// now. A position outside the list writes an empty name.
void save_grad_map_pic(const PosteffectParams& s, const SaveSink& out) {
    const int count = engine_hooks.mixer.fader_map_count();
    const char* name = s.grad_map_pic >= 0 && s.grad_map_pic < count ? engine_hooks.mixer.fader_map_key(s.grad_map_pic) : nullptr;
    out(std::string("grad_map_pic,") + (name ? name : ""));
}

void parse_overlay_pic(PosteffectParams& s, const Line& line, int) {
    if (is_int_text(line.value)) {
        s.overlay_pic = overlay_picture_count > 0 ? atoi_clamped(line.value, 0, overlay_picture_count - 1) : 0;
        return;
    }
    for (int k = 0; k < overlay_picture_count; ++k) {
        // Two steps: the set stores a position in overlay_pictures, and the entry there is the
        // image's index in the cache.
        const char* name = img_cache_name_of(img_cache_get(overlay_pictures[k]));
        if (name && same_text(name, line.value)) {
            s.overlay_pic = k;
            return;
        }
    }
    // Silent while the overlay is off. The save writes the "overlay" row before this one, so the
    // switch is already set when a saved name is looked up.
    if (s.overlay) log_printf("Posteffects overlay map: image %.80s not found", line.value.c_str());
}
void save_overlay_pic(const PosteffectParams& s, const SaveSink& out) {
    const char* name = nullptr;
    if (s.overlay_pic >= 0 && s.overlay_pic < overlay_picture_count)
        name = img_cache_name_of(img_cache_get(overlay_pictures[s.overlay_pic]));
    out(std::string("overlay_pic,") + (name ? name : ""));
}

void save_plane_angle_gen(const PosteffectParams& s, const SaveSink& out) {
    // Both lines depend on the generator, so the angle it controls is not saved while none is set.
    // The control's own row is therefore read only.
    if (!s.plane3d_angle_gen) return;
    out("3dplane_angle_gen," + std::to_string(s.plane3d_angle_gen));
    out(save_option_line("3dplane_angle_control", s.plane3d_angle_control, "x|y|z"));
}

// Generator settings in the order the save writes them.
struct GenSetting {
    // One setting of a generator: its word in the line, its upper limit, whether it is one byte
    // wide or four, and its place inside Generator. The lower limit is 0 for all of them.
    const char* word;
    int32_t hi;
    bool byte;
    size_t offset;
};
constexpr GenSetting GEN_SETTINGS[] = {
    {"wave", 7, false, offsetof(Generator, wave)}, {"rand", 127, false, offsetof(Generator, rand)},
    {"sin", 127, false, offsetof(Generator, sin)},  {"freq", 128, false, offsetof(Generator, freq)},
    {"off", 127, false, offsetof(Generator, off)},  {"len", 127, false, offsetof(Generator, len)},
    {"inv", 1, true, offsetof(Generator, inv)},     {"neg", 1, true, offsetof(Generator, neg)},
    {"hold", 127, false, offsetof(Generator, hold)},
};
// Makes a changed number of settings a deliberate step, since the count also decides how many
// lines a saved set has.
static_assert(sizeof GEN_SETTINGS / sizeof GEN_SETTINGS[0] == 9);

void parse_gen(PosteffectParams& s, const Line& line, int) {
    const int32_t n = decimal_value(line.value);
    // Generators are numbered from 1 in the lines and from 0 in the array. This test keeps the
    // index below inside the array.
    if (n < 1 || n > PE_GENERATORS) return;
    auto* g = reinterpret_cast<uint8_t*>(&s.gens[n - 1]);
    for (const GenSetting& k : GEN_SETTINGS) {
        // "gen,2,freq,64" stops at the "freq" entry and stores 64 in gens[1]. An unknown word runs
        // through the list and changes nothing.
        if (line.third != k.word) continue;
        const int32_t v = atoi_clamped(line.fourth, 0, k.hi);
        if (k.byte)
            g[k.offset] = static_cast<uint8_t>(v);
        else
            std::memcpy(g + k.offset, &v, 4);
        return;
    }
}
// Writes nine lines for each generator whatever the values are, in the "gen,number,word,value"
// form that parse_gen takes.
void save_gens(const PosteffectParams& s, const SaveSink& out) {
    for (int n = 1; n <= PE_GENERATORS; ++n) {
        const auto* g = reinterpret_cast<const uint8_t*>(&s.gens[n - 1]);
        for (const GenSetting& k : GEN_SETTINGS) {
            int32_t v = 0;
            if (k.byte)
                v = g[k.offset];
            else
                std::memcpy(&v, g + k.offset, 4);
            out("gen," + std::to_string(n) + "," + k.word + "," + std::to_string(v));
        }
    }
}

// The second field names an effect by its key in pe_table, and the next two give x and y, each
// clamped to 0 to 360. An unknown key changes nothing.
void parse_pipeline(PosteffectParams& s, const Line& line, int) {
    for (int i = 0; i < PE_EFFECTS; ++i)
        if (line.value == pe_table[i].key)
            s.pipeline[i] = {atoi_clamped(line.third, 0, 360), atoi_clamped(line.fourth, 0, 360)};
}
// Entry i of the pipeline belongs to entry i of pe_table. Writing the key in place of i lets a
// saved line find its effect even if the table's order changes.
void save_pipeline(const PosteffectParams& s, const SaveSink& out) {
    for (int i = 0; i < PE_EFFECTS; ++i)
        out(std::string("pipeline,") + pe_table[i].key + "," + std::to_string(s.pipeline[i].x) + "," +
            std::to_string(s.pipeline[i].y));
}

// The common row: one field, read by its kind and written as save says.
constexpr KeyRow row(const char* key, Val main, Save save) { return {key, main, none(), none(), 0, save, nullptr, nullptr}; }
// A switch with a level. The save covers only the switch, so the level needs a row of its own to
// be written.
constexpr KeyRow level(const char* key, Ref on, Val lvl, Val third, Save save, uint8_t flags = 0) {
    return {key, sw(on), lvl, third, flags, save, nullptr, nullptr};
}
// A row with its own reader. Without a writer it is read only, which suits keys that are aliases
// or that another row's writer already covers.
constexpr KeyRow own(const char* key, ParseFn parse, SaveFn write = nullptr) {
    return {key, none(), none(), none(), 0, write ? S_CUSTOM : S_NONE, parse, write};
}
// A row for writing only. Its empty key cannot be matched, because pe_parse_line drops lines with
// an empty key before it searches.
constexpr KeyRow writer(SaveFn write) { return {"", none(), none(), none(), 0, S_CUSTOM, nullptr, write}; }
constexpr KeyRow on_bare(const char* key, Ref r) { return row(key, plain(r), S_BARE); }

// In the order of the save; rows that are read but not written stand where they belong.
const KeyRow KEY_ROWS[] = {
    own("init", parse_init, save_init),
    own("reset", parse_init),
    own("allfx_on", parse_allfx_on),
    own("allfx_off", parse_allfx_off, save_allfx),
    own("plusfx_on", parse_plusfx_on, save_plusfx),
    own("plusfx_off", parse_plusfx_off),
    row("plusfx_pos", num(PB(plusfx_pos), 0, 3), S_NONE),
    on_bare("nega", PB(nega)),
    {"strobo", sw(PB(strobo)), none(), none(), 0, S_BARE, parse_strobo, nullptr},
    own("strobo_nega", parse_strobo),
    row("strobo_delay", num(PI(strobo_delay), 0, 255), S_NUM),
    row("strobo_xfd", onoff(PB(strobo_xfd)), S_ONOFF),
    on_bare("flip_hor", PB(flip_hor)),
    on_bare("flip_ver", PB(flip_ver)),
    on_bare("mirror_hor", PB(mirror_hor)),
    on_bare("mirror_ver", PB(mirror_ver)),
    on_bare("mirror_hor_cross", PB(mirror_hor_cross)),
    on_bare("mirror_ver_cross", PB(mirror_ver_cross)),
    level("zoom", PB(zoom), num(PI(zoom_size), 0, 640), none(), S_NUM),
    {"zoom_size", num(PI(zoom_size), 0, 640), none(), none(), 0, S_NUM, parse_zoom_size, nullptr},
    row("zoom_aa", sw(PB(zoom_aa)), S_ONOFF),
    row("zoom_size_gen", mode(PB(zoom_size_gen)), S_IFSET),
    {"zoom2x", sw(PB(zoom2x)), none(), none(), 0, S_BARE, parse_zoom2x, nullptr},
    row("zoom2x_mouse", onoff(PB(zoom2x_mouse)), S_NUM),
    row("zoom2x_pos_x", num(PI(zoom2x_pos_x), 0, HI_WIDTH), S_NUM),
    row("zoom2x_pos_y", num(PI(zoom2x_pos_y), 0, HI_HEIGHT), S_NUM),
    level("mosaic", PB(mosaic), num(PI(mosaic_size), 0, 255), none(), S_NUM),
    row("mosaic_type", list(PB(mosaic_type), SQR), S_WORD),
    row("mosaic_size", num(PI(mosaic_size), 0, 255), S_NUM),
    row("mosaic_size_gen", mode(PB(mosaic_size_gen)), S_IFSET),
    level("mosaic816", PB(mosaic816), list(PB(mosaic816_type), M816), none(), S_BARE),
    row("mosaic816_type", list(PB(mosaic816_type), M816), S_WORD),
    level("vectorize", PB(vectorize), num(PI(vectorize_level), 200, 1000), none(), S_BARE),
    row("vectorize_level", num(PI(vectorize_level), 200, 1000), S_NUM),
    row("vectorize_level_gen", mode(PB(vectorize_level_gen)), S_IFSET),
    row("vectorize_type", fixed(PB(vectorize_type), "wire_luma|flat_luma"), S_WORD),
    level("blur", PB(blur), num(PI(blur_size), 1, 6), none(), S_BARE),
    row("blur_size", num(PI(blur_size), 1, 6), S_NUM),
    row("pos_x", num(PI(pos_x), 0, HI_WIDTH), S_NUM),
    row("pos_y", num(PI(pos_y), 0, HI_HEIGHT), S_NUM),
    row("pos_gen", mode(PB(pos_gen)), S_NUM),
    row("shift_x", num(PI(shift_x), -64, 64), S_NUM),
    row("shift_y", num(PI(shift_y), -64, 64), S_NUM),
    row("shift_delay", num(PI(shift_delay), 0, 255), S_NUM),
    row("gray", sw(PB(gray)), S_BARE),
    level("trashhold", PB(trashhold), num(PI(trashhold_level), 0, 255), fixed(PB(trashhold_mix), "luma|rgb"), S_BARE),
    row("trashhold_mix", fixed(PB(trashhold_mix), "luma|rgb"), S_WORD),
    row("trashhold_level", num(PI(trashhold_level), 0, 255), S_NUM),
    row("trashhold_level_gen", mode(PB(trashhold_level_gen)), S_IFSET),
    own("high_color", parse_high_color, save_threshold_colours),
    own("low_color", parse_low_color),
    level("posterize", PB(posterize), num(PI(posterize_level), 0, 255), none(), S_BARE, EMPTY_SETS_LEVEL),
    row("posterize_level", num(PI(posterize_level), 0, 255), S_NUM),
    row("posterize_level_gen", mode(PB(posterize_level_gen)), S_IFSET),
    level("dither", PB(dither), num(PI(dither_level), 0, 127), num(PB(dither_type), 0, 4), S_BARE, EMPTY_SETS_LEVEL),
    row("dither_type", num(PB(dither_type), 0, 4), S_NUM),
    row("dither_level", num(PI(dither_level), 0, 127), S_NUM),
    row("dither_level_gen", mode(PB(dither_level_gen)), S_IFSET),
    own("twirl", parse_twirl, save_lens_twirl),
    own("twirl_level", parse_twirl_level),
    own("lens", parse_lens),
    own("lens_level", parse_lens_level),
    level("font", PB(font), num(PB(font_face), 0, HI_FONTS), fixed(PB(font_mix), "luma|rgb"), S_BARE, EMPTY_SETS_LEVEL),
    row("font_face", num(PB(font_face), 0, HI_FONTS), S_NUM),
    row("font_mix", fixed(PB(font_mix), "luma|rgb"), S_WORD),
    level("hue", PB(hue), num(PI(hue_level), 0, 383), none(), S_BARE, EMPTY_SETS_LEVEL),
    row("hue_level", num(PI(hue_level), 0, 383), S_NUM),
    row("hue_level_gen", mode(PB(hue_level_gen)), S_IFSET),
    writer(save_levels),
    row("red_level", num(PI(red_level), 0, 255), S_NONE),
    row("green_level", num(PI(green_level), 0, 255), S_NONE),
    row("blue_level", num(PI(blue_level), 0, 255), S_NONE),
    own("rgb_level", parse_rgb_level),
    row("red_level_gen", mode(PB(red_level_gen)), S_NONE),
    row("green_level_gen", mode(PB(green_level_gen)), S_NONE),
    row("blue_level_gen", mode(PB(blue_level_gen)), S_NONE),
    level("vertical3d", PB(vertical3d), num(PI(vertical3d_size), 0, 255), list(PB(vertical3d_type), V3D), S_BARE),
    row("vertical3d_type", list(PB(vertical3d_type), V3D), S_WORD),
    row("vertical3d_size", num(PI(vertical3d_size), 0, 255), S_NUM),
    row("vertical3d_size_gen", mode(PB(vertical3d_size_gen)), S_IFSET),
    level("3dsphere", PB(sphere3d), num(PI(sphere3d_size), 0, 255), fixed(PB(sphere3d_type), "light|dark"), S_BARE),
    row("3dsphere_type", fixed(PB(sphere3d_type), "light|dark"), S_WORD),
    row("3dsphere_size", num(PI(sphere3d_size), 0, 255), S_NUM),
    row("3dsphere_size_gen", mode(PB(sphere3d_size_gen)), S_IFSET),
    level("emboss", PB(emboss), fixed(PB(emboss_type), EMBOSS3), none(), S_BARE),
    row("emboss_type", fixed(PB(emboss_type), EMBOSS3), S_WORD),
    row("emboss_level", num(PI(emboss_level), 0, 127), S_NUM),
    row("emboss_x", num(PI(emboss_x), -32, 32), S_NUM),
    row("emboss_y", num(PI(emboss_y), -32, 32), S_NUM),
    level("difference", PB(difference), fixed(PB(difference_type), EMBOSS3), none(), S_BARE),
    row("difference_type", fixed(PB(difference_type), EMBOSS3), S_WORD),
    level("luma_pixel", PB(luma_pixel), num(PI(luma_pixel_size), 0, 255), fixed(PB(luma_pixel_type), LUMA4), S_BARE),
    row("luma_pixel_type", fixed(PB(luma_pixel_type), LUMA4), S_WORD),
    row("luma_pixel_size", num(PI(luma_pixel_size), 0, 255), S_NUM),
    row("luma_pixel_size_gen", mode(PB(luma_pixel_size_gen)), S_IFSET),
    level("luma_blur", PB(luma_blur), num(PI(luma_blur_size), 0, 255), fixed(PB(luma_blur_type), LUMA4), S_BARE),
    row("luma_blur_type", fixed(PB(luma_blur_type), LUMA4), S_WORD),
    row("luma_blur_size", num(PI(luma_blur_size), 0, 255), S_NUM),
    row("luma_blur_size_gen", mode(PB(luma_blur_size_gen)), S_IFSET),
    level("emboss_blur", PB(emboss_blur), num(PI(emboss_blur_size), 0, 255), none(), S_BARE),
    row("emboss_blur_size", num(PI(emboss_blur_size), 0, 255), S_NUM),
    row("emboss_blur_size_gen", mode(PB(emboss_blur_size_gen)), S_IFSET),
    level("pixelate_interpol", PB(pixelate_interpol), num(PI(pixelate_interpol_size), 0, 255), none(), S_BARE),
    row("pixelate_interpol_size", num(PI(pixelate_interpol_size), 0, 255), S_NUM),
    row("pixelate_interpol_size_gen", mode(PB(pixelate_interpol_size_gen)), S_IFSET),
    level("offset", PB(offset), num(PI(offset_level), 0, 255), none(), S_BARE),
    row("offset_antialias", onoff(PB(offset_antialias)), S_ONOFF),
    row("offset_map", num(PI(offset_map), 0, HI_MAPS), S_NUM),
    row("offset_level", num(PI(offset_level), 0, 255), S_NUM),
    row("offset_level_gen", mode(PB(offset_level_gen)), S_IFSET),
    level("gausian", PB(gausian), num(PI(gausian_size), 0, 255), none(), S_BARE),
    row("gausian_size", num(PI(gausian_size), 0, 255), S_NUM),
    row("gausian_type", num(PB(gausian_type), 0, 2), S_NUM),
    row("gausian_size_gen", mode(PB(gausian_size_gen)), S_IFSET),
    level("modulo", PB(modulo), num(PB(modulo_type), 0, 2), none(), S_BARE),
    row("modulo_type", num(PB(modulo_type), 0, 2), S_NUM),
    level("countour", PB(countour), num(PI(countour_step), 16, 255), fixed(PB(countour_type), CNTR), S_BARE),
    row("countour_type", fixed(PB(countour_type), CNTR), S_WORD),
    row("countour_step", num(PI(countour_step), 16, 255), S_NUM),
    row("countour_step_gen", mode(PB(countour_step_gen)), S_IFSET),
    level("feedback", PB(feedback), num(PI(feedback_level), 0, 255), list(PB(feedback_fader), FADERS), S_BARE),
    row("feedback_fader", list(PB(feedback_fader), FADERS), S_WORD),
    row("feedback_level", num(PI(feedback_level), 0, 255), S_NUM),
    row("feedback_level_dir", fixed(PB(feedback_level_dir), UPDOWN), S_WORD),
    row("feedback_level_gen", mode(PB(feedback_level_gen)), S_IFSET),
    level("merge", PB(merge), num(PI(merge_level), 0, 255), list(PB(merge_fader), FADERS), S_BARE),
    row("merge_fader", list(PB(merge_fader), FADERS), S_WORD),
    row("merge_level", num(PI(merge_level), 0, 255), S_NUM),
    row("merge_level_dir", fixed(PB(merge_level_dir), UPDOWN), S_WORD),
    row("merge_level_gen", mode(PB(merge_level_gen)), S_IFSET),
    row("merge_swap", sw(PB(merge_swap)), S_BARE),
    level("gamma", PB(gamma), num(PI(gamma_level), 0, 255), none(), S_BARE),
    row("gamma_level", num(PI(gamma_level), 0, 255), S_NUM),
    row("gamma_level_gen", mode(PB(gamma_level_gen)), S_IFSET),
    {"gapper", sw(PB(gapper)), none(), none(), 0, S_BARE, parse_gapper, nullptr},
    {"gapper_frames", num(PI(gapper_frames), 2, 64), none(), none(), 0, S_NUM, parse_gapper_frames, nullptr},
    row("gapper_xfd", onoff(PB(gapper_xfd)), S_ONOFF),
    level("saturation", PB(saturation), num(PI(saturation_level), 0, 127), none(), S_BARE),
    row("saturation_level", num(PI(saturation_level), 0, 127), S_NUM),
    row("saturation_level_gen", mode(PB(saturation_level_gen)), S_IFSET),
    row("3dplane", sw(PB(plane3d)), S_BARE),
    row("3dplane_angle_x", num(PI(plane3d_angle_x), 0, 511), S_NUM),
    row("3dplane_angle_y", num(PI(plane3d_angle_y), 0, 511), S_NUM),
    row("3dplane_angle_z", num(PI(plane3d_angle_z), 0, 511), S_NUM),
    {"3dplane_angle_gen", mode(PB(plane3d_angle_gen)), none(), none(), 0, S_CUSTOM, nullptr, save_plane_angle_gen},
    row("3dplane_angle_control", fixed(PB(plane3d_angle_control), "x|y|z"), S_NONE),
    row("3dplane_scale", num(PI(plane3d_scale), 0, 255), S_NUM),
    row("3dplane_pos_x", num(PI(plane3d_pos_x), -64, 64), S_NUM),
    row("3dplane_pos_y", num(PI(plane3d_pos_y), -64, 64), S_NUM),
    level("raster", PB(raster), num(PB(raster_type), 0, 7), none(), S_BARE),
    row("raster_type", num(PB(raster_type), 0, 7), S_NUM),
    level("stretch", PB(stretch), num(PI(stretch_level), 0, 255), fixed(PB(stretch_type), "hor|ver|skew_hor|skew_ver"), S_BARE),
    row("stretch_type", fixed(PB(stretch_type), "hor|ver|skew_hor|skew_ver"), S_WORD),
    row("stretch_level", num(PI(stretch_level), 0, 255), S_NUM),
    row("stretch_level_gen", mode(PB(stretch_level_gen)), S_IFSET),
    level("tile", PB(tile), num(PI(tile_size), 0, 255), none(), S_BARE),
    row("tile_size", num(PI(tile_size), 0, 255), S_NUM),
    row("tile_size_gen", mode(PB(tile_size_gen)), S_IFSET),
    level("copper", PB(copper), num(PI(copper_level), 0, 255),
          fixed(PB(copper_type), "left|right|top|bottom|all|left_right|top_bottom"), S_BARE),
    row("copper_type", fixed(PB(copper_type), "left|right|top|bottom|all|left_right|top_bottom"), S_WORD),
    row("copper_level", num(PI(copper_level), 0, 255), S_NUM),
    row("copper_level_gen", mode(PB(copper_level_gen)), S_IFSET),
    row("copper_shade", strict(PB(copper_shade)), S_ONOFF),
    level("kaleido", PB(kaleido), num(PI(kaleido_size), 32, HI_SCREEN_HEIGHT), fixed(PB(kaleido_type), "v1|v2"), S_BARE),
    row("kaleido_type", fixed(PB(kaleido_type), "v1|v2"), S_WORD),
    row("kaleido_size", num(PI(kaleido_size), 32, HI_SCREEN_HEIGHT), S_NUM),
    row("kaleido_size_gen", mode(PB(kaleido_size_gen)), S_IFSET),
    row("kaleido_rot", num(PI(kaleido_rot), -64, 64), S_NUM),
    row("kaleido_pos_x", num(PI(kaleido_pos_x), -64, 64), S_NUM),
    row("kaleido_pos_y", num(PI(kaleido_pos_y), -64, 64), S_NUM),
    level("histodistort", PB(histodistort), num(PI(histodistort_level), 0, 320), none(), S_BARE),
    row("histodistort_level", num(PI(histodistort_level), 0, 320), S_NUM),
    row("histodistort_level_gen", mode(PB(histodistort_level_gen)), S_IFSET),
    level("anaglyph", PB(anaglyph), num(PI(anaglyph_level), 0, 320), fixed(PB(anaglyph_type), "r-b|r-g"), S_BARE),
    row("anaglyph_level", num(PI(anaglyph_level), 0, 320), S_NUM),
    row("anaglyph_level_gen", mode(PB(anaglyph_level_gen)), S_IFSET),
    row("anaglyph_type", fixed(PB(anaglyph_type), "r-b|r-g"), S_WORD),
    level("median", PB(median), num(PI(median_level), 0, 127), list(PB(median_type), MEDIAN), S_BARE, EMPTY_SETS_LEVEL),
    row("median_type", list(PB(median_type), MEDIAN), S_WORD),
    row("median_level", num(PI(median_level), 0, 127), S_NUM),
    row("median_level_gen", mode(PB(median_level_gen)), S_IFSET),
    row("crt", sw(PB(crt)), S_BARE),
    row("crt_type", list(PB(crt_type), CRT), S_NUM),
    row("sharpen", sw(PB(sharpen)), S_BARE),
    level("pixel_sort", PB(pixel_sort), list(PB(pixel_sort_type), PIXSORT), none(), S_BARE),
    row("pixel_sort_type", list(PB(pixel_sort_type), PIXSORT), S_WORD),
    row("rgb_split", sw(PB(rgb_split)), S_BARE),
    row("rgb_split_level", num(PI(rgb_split_level), 0, 127), S_NUM),
    row("rgb_split_level_type", list(PB(rgb_split_level_type), RGBSPLIT), S_WORD),
    row("rgb_split_level_gen", mode(PB(rgb_split_level_gen)), S_IFSET),
    row("rgb_split_rx", num(PI(rgb_split_rx), -9999, 9999), S_NUM),
    row("rgb_split_ry", num(PI(rgb_split_ry), -9999, 9999), S_NUM),
    row("rgb_split_r_gen", mode(PB(rgb_split_r_gen)), S_IFSET),
    row("rgb_split_r_wrap", num(PB(rgb_split_r_wrap), 0, 1), S_NUM),
    row("rgb_split_gx", num(PI(rgb_split_gx), -9999, 9999), S_NUM),
    row("rgb_split_gy", num(PI(rgb_split_gy), -9999, 9999), S_NUM),
    row("rgb_split_g_gen", mode(PB(rgb_split_g_gen)), S_IFSET),
    row("rgb_split_g_wrap", num(PB(rgb_split_g_wrap), 0, 1), S_NUM),
    row("rgb_split_bx", num(PI(rgb_split_bx), -9999, 9999), S_NUM),
    row("rgb_split_by", num(PI(rgb_split_by), -9999, 9999), S_NUM),
    row("rgb_split_b_gen", mode(PB(rgb_split_b_gen)), S_IFSET),
    row("rgb_split_b_wrap", num(PB(rgb_split_b_wrap), 0, 1), S_NUM),
    level("grad_map", PB(grad_map), num(PI(grad_map_level), 0, 255), none(), S_BARE),
    own("grad_map_pic", parse_grad_map_pic, save_grad_map_pic),
    row("grad_map_inv", num(PB(grad_map_inv), 0, 1), S_NUM),
    row("grad_map_level", num(PI(grad_map_level), 0, 255), S_NUM),
    row("grad_map_level_dir", fixed(PB(grad_map_level_dir), UPDOWN), S_WORD),
    row("grad_map_level_gen", mode(PB(grad_map_level_gen)), S_IFSET),
    row("grad_map_fader", list(PB(grad_map_fader), FADERS), S_WORD),
    own("grad_high_color", parse_grad_high, save_grad_colours),
    own("grad_low_color", parse_grad_low),
    row("grad_interval", num(PI(grad_interval), 0, 256), S_NUM),
    row("grad_interval_pos", num(PI(grad_interval_pos), 0, 255), S_NUM),
    row("grad_interval_type", list(PB(grad_interval_type), INTERVAL), S_WORD),
    row("grad_interval_gen", mode(PB(grad_interval_gen)), S_IFSET),
    row("grad_interval_pos_gen", mode(PB(grad_interval_pos_gen)), S_IFSET),
    level("overlay", PB(overlay), num(PI(overlay_level), 0, 255), list(PB(overlay_fader), OVERLAY_FADERS), S_BARE),
    own("overlay_pic", parse_overlay_pic, save_overlay_pic),
    row("overlay_fader", list(PB(overlay_fader), OVERLAY_FADERS), S_WORD),
    row("overlay_level", num(PI(overlay_level), 0, 255), S_NUM),
    row("overlay_level_dir", fixed(PB(overlay_level_dir), UPDOWN), S_WORD),
    row("overlay_level_gen", mode(PB(overlay_level_gen)), S_IFSET),
    row("overlay_pic_len", num(PI(overlay_pic_len), 0, 999), S_NUM),
    row("overlay_pic_len_gen", mode(PB(overlay_pic_len_gen)), S_IFSET),
    row("overlay_pos_x", num(PI(overlay_pos_x), -9999, 9999), S_NUM),
    row("overlay_pos_y", num(PI(overlay_pos_y), -9999, 9999), S_NUM),
    row("overlay_pos_gen", mode(PB(overlay_pos_gen)), S_IFSET),
    level("block_swap", PB(block_swap), num(PI(block_swap_rand), 0, 512), none(), S_BARE),
    row("block_swap_size", num(PI(block_swap_size), 16, 512), S_NUM),
    row("block_swap_size_gen", mode(PB(block_swap_size_gen)), S_IFSET),
    row("block_swap_type", list(PB(block_swap_type), SQR), S_WORD),
    row("block_swap_rand", num(PI(block_swap_rand), 0, 512), S_NUM),
    row("block_swap_rand_gen", mode(PB(block_swap_rand_gen)), S_IFSET),
    row("block_swap_rand_type", list(PB(block_swap_rand_type), RANDOM), S_WORD),
    row("block_swap_rand_seed", num(PI(block_swap_rand_seed), 0, 256), S_NUM),
    row("gpf_on", strict(PB(gpf_on)), S_NUM),
    row("gpf_fill", strict(PB(gpf_fill)), S_NUM),
    row("gpf_shader", num(PB(gpf_shader), 0, 4), S_NUM),
    row("gpf_alfa", num(PI(gpf_alfa), 0, 255), S_NUM),
    row("gpf_pixel_start_dist", num(PI(gpf_pixel_start_dist), 0, 255), S_NUM),
    row("gpf_pixel_dist", num(PI(gpf_pixel_dist), 0, 255), S_NUM),
    row("gpf_pixel_similiar", num(PI(gpf_pixel_similiar), 1, 128), S_NUM),
    row("gpf_angle_start", num(PI(gpf_angle_start), 0, 359), S_NUM),
    row("gpf_angle_start_rand", num(PI(gpf_angle_start_rand), 0, 359), S_NUM),
    // 360 (a whole turn) is the default: the range takes it, so saved defaults read back.
    row("gpf_arc_length", num(PI(gpf_arc_length), 0, 360), S_NUM),
    row("gpf_dist_fade", num(PI(gpf_dist_fade), 0, 100), S_NUM),
    row("gpf_steps", num(PI(gpf_steps), 0, 5000), S_NUM),
    row("gpf_walk_steps", num(PI(gpf_walk_steps), 0, 500), S_NUM),
    own("gen", parse_gen, save_gens),
    own("pipeline", parse_pipeline, save_pipeline),
};
#undef PB
#undef PI

std::string cut(std::string text, size_t most) {
    if (text.size() > most) text.resize(most);
    return text;
}
}  // namespace

void pe_parse_line(PosteffectParams& set, int channel, std::string_view text) {
    // The fields are cut before any comparison, so a new key must fit in 31 characters and a word
    // used as a third or fourth field in 15. The second field is far longer because it can hold a
    // picture's name.
    Line line{cut(csv_first_field(text), 31), cut(csv_second_field(text), 511), cut(csv_third_field(text), 15),
              cut(csv_fourth_field(text), 15)};
    if (line.key.empty()) return;
    for (const KeyRow& r : KEY_ROWS) {
        // The comparison is exact and the first row with the key wins, so a second row with the
        // same key would never be read.
        if (line.key != r.key) continue;
        if (r.parse)
            r.parse(set, line, channel);
        else
            read_row(set, r, line);
        return;
    }
    // Keys such as "red_75%" are not in the table and are tried last. The result is dropped, so an
    // unknown key passes without a message.
    parse_level_word(set, line.key);
}

// Sends the set as lines in table order. The order matters to the reader: "init" clears the set
// first, and a bare switch that may disturb its level comes before the line holding that level.
void pe_save_lines(const PosteffectParams& s, const SaveSink& out) {
    for (const KeyRow& r : KEY_ROWS) {
        const std::string key = r.key;
        switch (r.save) {
        case S_NONE: break;
        case S_BARE:
            // While the field is 0 nothing is written, and the reader gets the value that "init"
            // restored.
            if (get(s, r.main.ref)) out(key);
            break;
        // For a switch row such as "mosaic" this gives 0 or 1, which are read back as switch words
        // and leave the level alone.
        case S_NUM: out(key + "," + std::to_string(get(s, r.main.ref))); break;
        case S_IFSET:
            if (get(s, r.main.ref)) out(key + "," + std::to_string(get(s, r.main.ref)));
            break;
        case S_WORD: {
            const Val& v = r.main;
            // The stored number goes out as its word from the row's own list, the same list that
            // reads it. The cast fits because word fields are single bytes.
            out(save_option_line(key, static_cast<uint8_t>(get(s, v.ref)), v.words));
            break;
        }
        case S_ONOFF: out(key + (get(s, r.main.ref) ? ",on" : ",off")); break;
        // The writer may send several lines or none, and it gets no key, so it spells its keys out
        // itself.
        case S_CUSTOM: r.write(s, out); break;
        }
    }
}

// Lists the keys in table order, including those that are only read, and leaves out the write-only
// row with its empty key. Colour words like "red_on" are not in the table and so do not appear.
std::vector<std::string> pe_param_keys() {
    std::vector<std::string> keys;
    for (const KeyRow& r : KEY_ROWS)
        if (r.key[0]) keys.emplace_back(r.key);
    return keys;
}

// The call's slot serves as the channel number. param_line has to point to a text, since its
// length is measured when the view is made.
void posteffects_command(ModuleCall* call) { pe_parse_line(pe_call_set(call), call->slot, call->param_line); }

void posteffects_save(ModuleCall* call) {
    const PosteffectParams& set = pe_call_set(call);
    // The string lives only for the length of the callback, so save_line must copy whatever it
    // wants to keep.
    pe_save_lines(set, [call](const std::string& line) { call->save_line(call->save_context, line.c_str()); });
}
