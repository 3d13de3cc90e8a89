// Fuzzes the picture sources' outside inputs. The first byte picks the road: even bytes read
// the rest as a list file (the noise and picliner lists and picblur's bank list, with loadable
// pictures in the pack); odd bytes pick a source and read the rest as parameter lines, each
// one MSG_PARSE into a fresh slot state, followed by ticks and renders at a few times.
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
#include "sources/noise.h"
#include "sources/picblock.h"
#include "sources/picblur.h"
#include "sources/picliner.h"
#include "sources/picmaze.h"
#include "sources/picplasma.h"
#include "sources/picslicer.h"
#include "sources/picwave.h"

namespace {
struct Source {
    ModuleProc proc;
    PictureList* list;
};
const Source sources[] = {{noise_source, &noise_pictures},         {picliner_source, &picliner_pictures},
                          {picblock_source, &picblock_pictures},   {picmaze_source, &picmaze_pictures},
                          {picwave_source, &picwave_pictures},     {picplasma_source, &picplasma_pictures},
                          {picslicer_source, &picslicer_pictures}, {picblur_source, nullptr}};

std::vector<uint8_t> blend_rows(BLEND_TABLE_BYTES);
std::vector<uint32_t> picture_pixels(100 * 70);
Picture picture;
std::vector<uint8_t> state(1 << 16);
bool started = false;

std::vector<uint8_t> tga(int32_t w, int32_t h) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2, out[12] = uint8_t(w), out[14] = uint8_t(h), out[16] = 32, out[17] = 0x28;
    for (int32_t i = 0; i < w * h * 4; ++i) out.push_back(uint8_t(i * 7));
    return out;
}

void start() {
    if (started) return;
    started = true;
    screen_width = 64;
    screen_height = 48;
    frame_buffers_alloc();
    for (uint32_t*& frame : channel_buffers) frame_buffer_alloc(&frame);
    for (int k = 0; k < 256; ++k)
        for (int x = 0; x < 256; ++x) blend_rows[k * 256 + x] = static_cast<uint8_t>(std::min(255, x * k / 127));
    for (int j = 0; j < 128; ++j)
        for (int x = 0; x < 256; ++x) blend_rows[(256 + j) * 256 + x] = blend_rows[(127 - j) * 256 + x];
    blend_table = blend_rows.data();
    gfx_bilinear_weights_build();
    resample_weights_init();
    for (size_t i = 0; i < picture_pixels.size(); ++i) picture_pixels[i] = uint32_t(i * 2654435761u);
    picture.kind = PICTURE_COLOR, picture.width = 100, picture.height = 70;
    picture.pixels = reinterpret_cast<uint8_t*>(picture_pixels.data());
    img_cache_add(&picture, "fuzz\\picture", "fuzz");
    ModuleCall load;
    load.module_name = "fuzz";
    for (const Source& s : sources) s.proc(MSG_POSTLOAD, &load);
    picblock_source(MSG_LOAD, &load);
}

void lines(const Source& source, const std::string& text);

void lists(const std::string& text) {
    std::vector<uint8_t> pack;
    std::string error;
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (!datapack_build({{"noise\\list.txt", bytes, false}, {"picliner\\list.txt", bytes, false},
                         {"noise\\a.tga", tga(64, 60), false}, {"picliner\\a.tga", tga(3, 2), false},
                         {"pictures\\list.txt", bytes, false}, {"pictures\\a.tga", tga(90, 50), false},
                         {"pictures\\b\\list.txt", bytes, false}, {"pictures\\b\\a.tga", tga(30, 70), false}},
                        pack, &error))
        return;
    const std::string path = fuzz_write_input("pack.dat", pack.data(), pack.size());
    if (datapack_open_paths(nullptr, path.c_str()) != 0) return;
    ModuleCall load;
    load.module_name = "fuzz";
    noise_source(MSG_LOAD, &load);
    picliner_source(MSG_LOAD, &load);
    picblur_source(MSG_LOAD, &load);
    lines(sources[std::size(sources) - 1], "pic,a.tga\nscale,100");  // renders what the list gave
    datapack_close();
    picblur_reset_for_test();
    // Keep the lists from filling up over a run: back to the cache's picture only.
    noise_pictures.reset_for_test();
    picliner_pictures.reset_for_test();
    img_cache_reset_for_test();
    img_cache_add(&picture, "fuzz\\picture", "fuzz");
    noise_source(MSG_POSTLOAD, &load);
    picliner_source(MSG_POSTLOAD, &load);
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
    std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1));
    for (int32_t now : {0, 999, 123457}) {
        time_now = now;
        for (uint8_t slot : {0, 1}) {
            ModuleCall c;
            c.slot = slot;
            c.state = state.data();
            c.tick_steps = 7;
            source.proc(MSG_TICK, &c);
            uint32_t* target = frame.data();
            c.frame = &target;
            source.proc(MSG_RENDER, &c);
            source.proc(MSG_OVERLAY, &c);
        }
    }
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
