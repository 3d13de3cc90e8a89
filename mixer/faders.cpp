// The faders' start-up and shared tables: the fader maps from their list, the nine channel
// buffers, the key ramps, the colour set of "colorkey", and the accessors through which a
// source shows another channel's previous picture.
#include <cctype>
#include <cstring>
#include <string>

#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "core/text.h"
#include "core/textreader.h"
#include "data/files.h"
#include "data/picture.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "mixer/mixer_local.h"

// Builds the tables the fader transitions read and lends out channel pictures. faders_init empties
// the maps, loads the list, adds one fallback if nothing was usable, then provides the channel
// buffers and key ramps. fader_map_count is both the number of usable maps and the next slot to
// fill, so a map counts only once it is complete. The channel accessors return Pictures pointing
// into channel_buffers 4 to 7, which they do not own.
FaderMap fader_maps[FADER_MAPS_MAX + 1];
int32_t fader_map_count = 0;
KeyRampBlock key_ramps[KEY_RAMP_BLOCKS];
uint8_t colorkey_set[COLORKEY_SET_BYTES];

namespace {
constexpr const char* MAP_FOLDER = "velmora\\fadermaps\\";

void release_maps() {
    // Walks all slots, not just the counted ones, and resets each so no freed pointer or old name
    // remains.
    for (FaderMap& m : fader_maps) {
        free_picture(m.map);
        free_picture(m.thumbnail);
        m = FaderMap{};
    }
    fader_map_count = 0;
}

// The thumbnail of the map just stored at `index`.
void make_thumbnail(FaderMap& m) {
    if (pic_alloc8(m.thumbnail, 32, 24) && m.map.pixels) gfx_map_thumb32x24(m.map.pixels, m.thumbnail.pixels);
}

// One list line into the next map; false (logged where the loader does not) when it is
// not a usable map.
bool load_map(const std::string& line) {
    const std::string key_word = csv_field(line, 0, ' ', true);
    const std::string file = csv_field(line, 1, ' ', true);
    if (key_word.empty() || file.empty()) {
        log_printf("faders: no map file in \"%s\"", line.c_str());
        return false;
    }
    const std::string path = MAP_FOLDER + file;
    // The count moves only at the end, so a line that fails leaves this slot for the next one.
    FaderMap& m = fader_maps[fader_map_count];
    if (load_picture(path.c_str(), m.map, screen_width, screen_height) != 0) return false;
    if (m.map.kind != PICTURE_GREY) {
        log_printf("faders: %s is not a grey map, skipped", path.c_str());
        free_picture(m.map);
        m = FaderMap{};
        return false;
    }
    pic_scale_to_screen(m.map);
    // A map must cover the screen byte for byte: the transitions read all of it.
    if (!m.map.pixels || m.map.width != screen_width || m.map.height != screen_height) {
        log_printf("faders: %s is %dx%d, not %dx%d, skipped", path.c_str(), m.map.width, m.map.height, screen_width,
                   screen_height);
        free_picture(m.map);
        m = FaderMap{};
        return false;
    }
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    m.key = static_cast<char>(std::toupper(static_cast<unsigned char>(key_word[0])));
    m.name = path;
    m.file = file;
    make_thumbnail(m);
    ++fader_map_count;
    return true;
}

void load_list() {
    const std::string list =
        ini_has("fader_list") ? std::string(MAP_FOLDER) + ini_get_str("fader_list") : std::string(MAP_FOLDER) + "list.txt";
    char* text = nullptr;
    const int32_t size = load_file(list.c_str(), &text, false);
    if (size < 0 || !text) {
        log_line("faders: load error");
        return;
    }
    std::string_view view(text, static_cast<size_t>(size));
    int32_t position = 0;
    std::string line;
    // The count is tested first, so lines beyond a full table are not even read.
    while (fader_map_count < FADER_MAPS_MAX && read_text_line(view, position, line, 128, true)) {
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // The result is ignored on purpose: one bad line does not stop the rest of the list.
        load_map(line);
    }
    // view looks into text, so the file can be released only after the loop.
    free_file(text, size);
}

void add_fallback() {
    // file stays empty here, which makes mixer_fader_map_key fall back to the name.
    FaderMap& m = fader_maps[fader_map_count];
    m.key = 'q';
    pic_alloc8(m.map, screen_width, screen_height);
    m.name = "missing-fader";
    make_thumbnail(m);
    ++fader_map_count;
}

// Positions outside 0..767 are ignored. Each entry is stored three times in rows and weights and
// once in channel_rows; the weight fills both 16-bit halves, so 255 becomes 0x00FF00FF.
void set_position(KeyRampBlock& b, int32_t p, uint32_t row, uint32_t weight) {
    if (p < 0 || p > 767) return;
    for (int i = 0; i < 3; ++i) {
        b.rows[3 * p + i] = row * 256;
        b.weights[3 * p + i] = weight | weight << 16;
    }
    b.channel_rows[p] = row * 256;
}
}  // namespace

// Zero up to t + 255, full from 512 - t, linear between. With t = 0 the ramp covers 256..511 and
// its middle, j = 128, has row 63 and weight 127. With t = 100 it narrows to 356..411.
void fader_build_key_ramp(int32_t block, int32_t t) {
    if (block < 0 || block >= KEY_RAMP_BLOCKS || t < -255 || t > 255) return;
    KeyRampBlock& b = key_ramps[block];
    for (int32_t p = 0; p <= t + 255; ++p) set_position(b, p, 0, 0);
    // From t = 129 on this range overlaps the zeros just written and must win, so it comes second.
    // From 128 on there is no ramp, only a hard step.
    for (int32_t p = 512 - t; p <= 767; ++p) set_position(b, p, 127, 255);
    if (t < 128) {
        const int32_t n = 256 - 2 * t;
        for (int32_t j = 0; j < n; ++j)
            set_position(b, 256 + t + j, static_cast<uint32_t>(j * 127 / n), static_cast<uint32_t>(j * 255 / n));
    }
}

void faders_init() {
    log_line("> faders < init");
    fader_fetch_a = fader_fetch_b = fader_fetch_none;
    release_maps();
    load_list();
    // Without a usable map the map transitions still get one: the list failed or gave none.
    if (fader_map_count == 0) add_fallback();
    // Buffers from an earlier start are kept; only missing ones are allocated.
    for (uint32_t*& frame : channel_buffers)
        if (!frame) frame_buffer_alloc(&frame);
    for (int block = 0; block < 4; ++block) fader_build_key_ramp(block, 0);
    for (int block = 4; block < KEY_RAMP_BLOCKS; ++block) key_ramps[block] = KeyRampBlock{};
    std::memset(colorkey_set, 0, sizeof colorkey_set);
}

// A choice of 0 or more passes on the given picture; -1 to -4 mean channels 0 to 3, so -3 reads
// channel_buffers[6]. Returns 0 with out untouched when there is nothing to show, including a slot
// asking for its own channel.
int mixer_channel_frame(int32_t slot, int32_t choice, Picture* out, const Picture* given, int32_t have) {
    if (!out) return 0;
    if (choice >= 0) {
        if (!have || !given) return 0;
        *out = *given;
        return 1;
    }
    if (choice < -4) return 0;
    const int32_t k = -choice - 1;
    if (k == slot) return 0;
    // Records which channel the slot uses, even if that buffer turns out to be missing.
    if (slot >= 0 && slot < 4) mixer_frame.slot_refs[slot][k] = 1;
    uint32_t* frame = channel_buffers[4 + k];
    if (!frame) return 0;
    out->kind = PICTURE_COLOR;
    out->width = screen_width;
    out->height = screen_height;
    out->pixels = reinterpret_cast<uint8_t*>(frame);
    return 1;
}

void mixer_channel_picture(int32_t channel, Picture* out) {
    if (!out) return;
    out->kind = PICTURE_COLOR;
    out->width = screen_width;
    out->height = screen_height;
    // An invalid channel still gets the screen size, but with null pixels, so callers must check
    // those.
    out->pixels = channel >= 0 && channel < 4 ? reinterpret_cast<uint8_t*>(channel_buffers[4 + channel]) : nullptr;
}

int mixer_fader_map_count() { return fader_map_count; }
// The pointer belongs to the map's string and ends with the next release of the maps.
const char* mixer_fader_map_key(int index) {
    if (index < 0 || index >= fader_map_count) return nullptr;
    const FaderMap& m = fader_maps[index];
    return m.file.empty() ? m.name.c_str() : m.file.c_str();
}

void faders_reset_for_test() { release_maps(); }
