// Fuzzes the picture sources' outside inputs. The first byte picks the road: even bytes read
// the rest as a list file (the noise, picliner, rotozoom and twister lists and picblur's bank
// list, with loadable pictures in the pack); odd bytes pick a source and read the rest as
// parameter lines, each one MSG_PARSE into a fresh slot state, followed by ticks and renders at
// a few times.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "fuzz_scratch.h"
#include "gfx/gfxlib_init.h"
#include "gfx/image_cache.h"
#include "gfx/resample.h"
#include "gfx/tables.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/mtadist.h"
#include "sources/picture/noise.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picmaze.h"
#include "sources/picture/picplasma.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/picwave.h"
#include "sources/picture/rotozoom.h"
#include "sources/picture/shifter.h"
#include "sources/picture/twister.h"
#include "tests/gfx/blend_stand_in.h"

namespace {
struct Source {
    ModuleProc proc;
    PictureList* list;
};
const Source sources[] = {{noise_source, &noise_pictures},         {picliner_source, &picliner_pictures},
                          {picblock_source, &picblock_pictures},   {picmaze_source, &picmaze_pictures},
                          {picwave_source, &picwave_pictures},     {picplasma_source, &picplasma_pictures},
                          {picslicer_source, &picslicer_pictures}, {mtadist_source, &mtadist_pictures},
                          {mkschm_source, &mkschm_pictures},       {rotozoom_source, &rotozoom_pictures},
                          {twister_source, &twister_pictures},     {shifter_source, nullptr},
                          {picblur_source, nullptr}};
const Source& picblur = sources[std::size(sources) - 1];

std::vector<uint8_t> blend_rows(BLEND_TABLE_BYTES);
std::vector<uint32_t> picture_pixels(100 * 70);
Picture picture;
std::vector<uint32_t> texture_pixels(size_t(TWISTER_TEXTURE) * TWISTER_TEXTURE);
Picture texture;
std::vector<uint8_t> state(1 << 16);
uint32_t* slot_frames[2] = {};
bool started = false;

std::vector<uint8_t> tga(int32_t w, int32_t h, bool grey = false) {
    std::vector<uint8_t> out(18, 0);
    out[2] = grey ? 3 : 2, out[12] = uint8_t(w), out[13] = uint8_t(w >> 8), out[14] = uint8_t(h), out[15] = uint8_t(h >> 8);
    out[16] = grey ? 8 : 32, out[17] = grey ? 0x20 : 0x28;
    for (int32_t i = 0; i < w * h * (grey ? 1 : 4); ++i) out.push_back(uint8_t(i * 7));
    return out;
}

// Opens a pack of these entries; false when it cannot be built.
bool open_pack(const std::vector<DatapackInput>& entries) {
    std::vector<uint8_t> pack;
    std::string error;
    if (!datapack_build(entries, pack, &error)) return false;
    const std::string path = fuzz_write_input("pack.dat", pack.data(), pack.size());
    return datapack_open_paths(nullptr, path.c_str()) == 0;
}

void start() {
    if (started) return;
    started = true;
    screen_width = 64;
    screen_height = 48;
    frame_buffers_alloc();
    for (uint32_t*& frame : channel_buffers) frame_buffer_alloc(&frame);
    for (uint32_t*& frame : slot_frames) frame_buffer_alloc(&frame);
    blend_rows = blend_table_stand_in();
    blend_table = blend_rows.data();
    gfx_bilinear_weights_build();
    resample_weights_init();
    for (size_t i = 0; i < picture_pixels.size(); ++i) picture_pixels[i] = uint32_t(i * 2654435761u);
    picture.kind = PICTURE_COLOR, picture.width = 100, picture.height = 70;
    picture.pixels = reinterpret_cast<uint8_t*>(picture_pixels.data());
    img_cache_add(&picture, "fuzz\\picture", "fuzz");
    for (size_t i = 0; i < texture_pixels.size(); ++i) texture_pixels[i] = uint32_t(i * 40503u);
    texture.kind = PICTURE_COLOR, texture.width = texture.height = TWISTER_TEXTURE;
    texture.pixels = reinterpret_cast<uint8_t*>(texture_pixels.data());
    img_cache_add(&texture, "fuzz\\texture", "fuzz");
    ModuleCall load;
    load.module_name = "fuzz";
    // The shifter's maps and the twister's bump from a pack of their own.
    if (open_pack({{"shifter\\twirl_x.tga", tga(64, 48, true), false},
                   {"shifter\\twirl_y.tga", tga(64, 48, true), false},
                   {"shifter\\shift.tga", tga(64, 48, true), false},
                   {"twister\\d.tga", tga(TWISTER_GRID, TWISTER_GRID, true), false}})) {
        shifter_source(MSG_LOAD, &load);
        twister_source(MSG_LOAD, &load);
        datapack_close();
    }
    for (const Source& s : sources) s.proc(MSG_POSTLOAD, &load);
    picblock_source(MSG_LOAD, &load);
}

void lines(const Source& source, const std::string& text);

void lists(const std::string& text) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (!open_pack({{"noise\\list.txt", bytes, false}, {"picliner\\list.txt", bytes, false},
                    {"rotozoom\\list.txt", bytes, false}, {"twister\\list.txt", bytes, false},
                    {"pictures\\list.txt", bytes, false}, {"pictures\\b\\list.txt", bytes, false},
                    {"noise\\a.tga", tga(64, 60), false}, {"picliner\\a.tga", tga(3, 2), false},
                    {"rotozoom\\a.tga", tga(5, 4), false}, {"rotozoom\\g.tga", tga(5, 4, true), false},
                    {"twister\\a.tga", tga(8, 8), false}, {"pictures\\a.tga", tga(90, 50), false},
                    {"pictures\\b\\a.tga", tga(30, 70), false}}))
        return;
    ModuleCall load;
    load.module_name = "fuzz";
    noise_source(MSG_LOAD, &load);
    picliner_source(MSG_LOAD, &load);
    rotozoom_source(MSG_LOAD, &load);
    twister_load_list();  // its tables stay as start() built them
    picblur_source(MSG_LOAD, &load);
    lines(picblur, "pic,a.tga\nscale,100");  // renders what the list gave
    datapack_close();
    picblur_reset_for_test();
    // Keep the lists from filling up over a run: back to the cache's pictures only.
    for (PictureList* list : {&noise_pictures, &picliner_pictures, &rotozoom_pictures, &twister_pictures})
        list->reset_for_test();
    img_cache_reset_for_test();
    img_cache_add(&picture, "fuzz\\picture", "fuzz");
    img_cache_add(&texture, "fuzz\\texture", "fuzz");
    for (ModuleProc proc : {noise_source, picliner_source, rotozoom_source, twister_source}) proc(MSG_POSTLOAD, &load);
}

void lines(const Source& source, const std::string& text) {
    ModuleCall defaults;
    source.proc(MSG_DEFAULTS, &defaults);
    std::copy_n(static_cast<const uint8_t*>(defaults.state_block), defaults.state_size, state.begin());
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        ModuleCall c;
        c.state = state.data();
        c.param_line = line.c_str();
        source.proc(MSG_PARSE, &c);
        from = end + 1;
    }
    // A spectrum from the input's bytes, small and huge, for the sources that read it.
    for (int i = 0; i < SPECTRUM_SIZE; ++i) {
        const uint8_t b = text.empty() ? 0 : static_cast<uint8_t>(text[static_cast<size_t>(i) % text.size()]);
        spectrum_data[i] = static_cast<float>(static_cast<int8_t>(b)) * (b & 1 ? 1.0e6f : 0.001f);
    }
    for (int32_t now : {0, 999, 123457}) {
        time_now = now;
        for (uint8_t slot : {0, 1}) {
            ModuleCall c;
            c.slot = slot;
            c.state = state.data();
            c.tick_steps = 7;
            source.proc(MSG_TICK, &c);
            // An engine buffer: a source may exchange it with its scratch frame.
            c.frame = &slot_frames[slot];
            source.proc(MSG_RENDER, &c);
            source.proc(MSG_OVERLAY, &c);
        }
    }
    std::fill(std::begin(spectrum_data), std::end(spectrum_data), 0.0f);
    ModuleCall close;
    close.state = state.data();
    source.proc(MSG_CLOSE, &close);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    start();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        lists(text);
    else
        lines(sources[(data[0] / 2) % std::size(sources)], text);
    if (picblur_entry_count.load() > 0 && data[0] % 2 == 1) {
        // "load" lines grow picblur's table and the cache: back to the start for the next input.
        picblur_reset_for_test();
        img_cache_reset_for_test();
        img_cache_add(&picture, "fuzz\\picture", "fuzz");
    }
    return 0;
}
