// Fuzzes the outside inputs of source, render, genetron, lumatron and alfapic. The first byte
// picks the road: even bytes read the rest as alfapic's list file (two loadable pictures in the
// pack); odd bytes pick a source and read the rest as parameter lines, each one MSG_PARSE into
// a fresh slot state, followed by a tick and a render in each of two slots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "fuzz_scratch.h"
#include "gfx/gfxlib_init.h"
#include "gfx/image_cache.h"
#include "gfx/tables.h"
#include "sources/picture/alfapic.h"
#include "sources/picture/genetron.h"
#include "sources/picture/lumatron.h"
#include "sources/picture/render.h"
#include "sources/picture/source.h"
#include "tests/gfx/blend_stand_in.h"

namespace {
constexpr ModuleProc sources[] = {source_source, render_source, genetron_source, lumatron_source, alfapic_source};

std::vector<uint8_t> blend_rows(BLEND_TABLE_BYTES);
std::vector<uint32_t> screen_pixels, wide_pixels(100 * 70);
Picture screen_picture, wide_picture;
std::vector<uint8_t> state(1 << 16);
bool started = false;

std::vector<uint8_t> tga(int32_t w, int32_t h, uint8_t depth) {
    std::vector<uint8_t> out(18, 0);
    out[2] = depth == 8 ? 3 : 2, out[12] = uint8_t(w), out[14] = uint8_t(h), out[16] = depth;
    out[17] = depth == 32 ? 0x28 : 0x20;
    for (int32_t i = 0; i < w * h * depth / 8; ++i) out.push_back(uint8_t(i * 7));
    return out;
}

void take_pictures() {
    img_cache_add(&screen_picture, "fuzz\\screen", "fuzz");
    img_cache_add(&wide_picture, "fuzz\\wide", "fuzz");
    ModuleCall load;
    load.module_name = "fuzz";
    for (ModuleProc proc : sources) proc(MSG_POSTLOAD, &load);
}

void start() {
    if (started) return;
    started = true;
    // Small, so that the densest grids (a cell a pixel) still run many inputs a second.
    screen_width = 40;
    screen_height = 30;
    frame_buffers_alloc();
    for (uint32_t*& frame : channel_buffers) frame_buffer_alloc(&frame);
    blend_rows = blend_table_stand_in();
    blend_table = blend_rows.data();
    gfx_bilinear_weights_build();
    screen_pixels.resize(size_t(40) * 30);
    for (size_t i = 0; i < screen_pixels.size(); ++i) screen_pixels[i] = uint32_t(i * 2654435761u);
    for (size_t i = 0; i < wide_pixels.size(); ++i) wide_pixels[i] = uint32_t(i * 40503u) | 0x80000000u;
    screen_picture = Picture{};
    screen_picture.kind = PICTURE_COLOR, screen_picture.width = 40, screen_picture.height = 30;
    screen_picture.pixels = reinterpret_cast<uint8_t*>(screen_pixels.data());
    wide_picture = Picture{};
    wide_picture.kind = PICTURE_COLOR, wide_picture.width = 100, wide_picture.height = 70;
    wide_picture.pixels = reinterpret_cast<uint8_t*>(wide_pixels.data());
    take_pictures();
}

void list(const std::string& text) {
    std::vector<uint8_t> pack;
    std::string error;
    if (!datapack_build({{"alfapic\\list.txt", std::vector<uint8_t>(text.begin(), text.end()), false},
                         {"alfapic\\a.tga", tga(9, 5, 32), false},
                         {"alfapic\\g.tga", tga(6, 4, 8), false}},
                        pack, &error))
        return;
    const std::string path = fuzz_write_input("pack.dat", pack.data(), pack.size());
    if (datapack_open_paths(nullptr, path.c_str()) != 0) return;
    ModuleCall load;
    load.module_name = "alfapic";
    alfapic_source(MSG_LOAD, &load);
    datapack_close();
    // Keep the list from filling up over a run: back to the cache's pictures only.
    alfapic_pictures.reset_for_test();
    genetron_pictures.reset_for_test();
    lumatron_pictures.reset_for_test();
    img_cache_reset_for_test();
    take_pictures();
}

void lines(ModuleProc proc, const std::string& text) {
    ModuleCall defaults;
    proc(MSG_DEFAULTS, &defaults);
    std::copy_n(static_cast<const uint8_t*>(defaults.state_block), defaults.state_size, state.begin());
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        ModuleCall c;
        c.state = state.data();
        c.param_line = line.c_str();
        proc(MSG_PARSE, &c);
        from = end + 1;
    }
    // Two renders, in slots 0 and 1 at two times: the densest grids cost much per render.
    for (const auto& [now, slot] : {std::pair<int32_t, uint8_t>{999, 0}, {123457, 1}}) {
        time_now = now;
        {
            ModuleCall c;
            c.slot = slot;
            c.state = state.data();
            c.tick_steps = 7;
            proc(MSG_TICK, &c);
            uint32_t* target = channel_buffers[slot];
            c.frame = &target;
            proc(MSG_RENDER, &c);
            // Blend mode may leave the frame exchanged with the scratch frame: put it back.
            if (target != channel_buffers[slot]) swap_frame_buffers(&target, &frame_scratch[slot]);
        }
    }
    ModuleCall close;
    if (proc == render_source) proc(MSG_CLOSE, &close);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    start();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        list(text);
    else
        lines(sources[(data[0] / 2) % std::size(sources)], text);
    return 0;
}
