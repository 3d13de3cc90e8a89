// The memory and blend rows driven on a channel, with fader maps and overlay pictures.
#include "tests/posteffects/effects_memory_fixture.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "mixer/mixer.h"
#include "platform/crt_rand.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"
#include "tests/posteffects/effects_rows.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
size_t screen_pixels() { return size_t(screen_width) * size_t(screen_height); }

void make_map(FaderMap& m, const char* file, uint8_t (*value)(int32_t x, int32_t y)) {
    pic_alloc8(m.map, screen_width, screen_height);
    for (int32_t y = 0; y < screen_height; ++y)
        for (int32_t x = 0; x < screen_width; ++x) m.map.pixels[size_t(y) * size_t(screen_width) + size_t(x)] = value(x, y);
    pic_alloc8(m.thumbnail, 32, 24);
    m.key = static_cast<char>(file[0] - 'a' + 'A');
    m.file = file;
    m.name = std::string("velmora\\fadermaps\\") + file;
}

void make_colour(Picture& p, int32_t w, int32_t h) {
    pic_alloc32(p, w, h);
    p.alpha_flag = 2;
    uint32_t* px = reinterpret_cast<uint32_t*>(p.pixels);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t a = uint32_t(x * 255 / std::max(1, w - 1));
            px[size_t(y) * size_t(w) + size_t(x)] = a << 24 | uint32_t(y * 7 & 255) << 16 | 0x4000u | uint32_t(x * 5 & 255);
        }
}

uint64_t fnv(const uint8_t* bytes, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The buffer pools whose entries an effect of this group may exchange with the frame.
uint32_t** const pools[] = {frame_scratch, frame_scratch2, frame_scratch3, pe_feedback_frames, pe_merge_frames};

void hand_back(int channel, std::vector<uint32_t>& frame, uint32_t* p) {
    uint32_t* const own = frame.data();
    if (p == own) return;
    for (uint32_t** pool : pools)
        if (pool[channel] == own) {
            std::swap_ranges(own, own + frame.size(), p);
            pool[channel] = p;
            return;
        }
    std::copy(p, p + frame.size(), own);
}
}  // namespace

MemoryStage::MemoryStage() {
    make_map(fader_maps[0], "ramp.tga", [](int32_t x, int32_t y) { return uint8_t((x + 2 * y) ^ (x * y >> 9)); });
    make_map(fader_maps[1], "rings.tga", [](int32_t x, int32_t y) {
        const int32_t dx = x - screen_width / 2, dy = y - screen_height / 2;
        return uint8_t((dx * dx + dy * dy) >> 7);
    });
    fader_map_count = 2;
    make_colour(pictures[0], 200, 120);
    pic_alloc8(pictures[1], 96, 64);
    for (int32_t i = 0; i < 96 * 64; ++i) pictures[1].pixels[i] = uint8_t(i % 96 * 2 + i / 96);
    make_colour(pictures[2], screen_width + 40, screen_height + 30);
    img_cache_add(&pictures[0], "stage\\badge.tga", "test");
    img_cache_add(&pictures[1], "stage\\grey.tga", "test");
    img_cache_add(&pictures[2], "stage\\big.tga", "test");
    pe_picture_list_refresh();
}

MemoryStage::~MemoryStage() {
    img_cache_reset_for_test();
    pe_picture_list_refresh();
    for (Picture& p : pictures) free_picture(p);
    for (int i = 0; i < 2; ++i) {
        free_picture(fader_maps[i].map);
        free_picture(fader_maps[i].thumbnail);
        fader_maps[i] = FaderMap{};
    }
    fader_map_count = 0;
}

void memory_apply(int row, int channel, std::vector<uint32_t>& frame) {
    uint32_t* p = frame.data();
    ModuleCall call;
    call.slot = uint8_t(channel);
    call.state = &pe_test_set(channel);
    call.frame = &p;
    pe_table[row].apply(&call);
    hand_back(channel, frame, p);
}

void memory_render(int channel, std::vector<uint32_t>& frame) {
    uint32_t* p = frame.data();
    ModuleCall call;
    call.frame = &p;
    call.next_channel = -1;
    pe_send(channel, MSG_RENDER, &call);
    hand_back(channel, frame, p);
}

void memory_clear_history(int channel) {
    const size_t bytes = screen_pixels() * 4;
    for (uint32_t* b : {pe_feedback_frames[channel], pe_merge_frames[channel], pe_gapper_frames[channel][0],
                        pe_gapper_frames[channel][1], pe_screenshot_frames[channel]})
        std::memset(b, 0, bytes);
    std::memset(pe_snap_greys[channel], 0, screen_pixels());
}

const MemoryCase memory_cases[] = {
    {"screenshot", ROW_SCREENSHOT, [](PosteffectParams& s) { s.screenshot_request = 1; }, 3, STORE_SCREENSHOT},
    {"merge_in", ROW_MERGE_IN, [](PosteffectParams& s) { s.merge = 1; }, 1, STORE_MERGE},
    {"feedback_cross_up", ROW_FEEDBACK_OUT, [](PosteffectParams& s) { s.feedback = 1, s.feedback_level = 128; }, 3,
     STORE_FEEDBACK},
    {"feedback_offset_down", ROW_FEEDBACK_OUT,
     [](PosteffectParams& s) { s.feedback = 1, s.feedback_level = 100, s.feedback_level_dir = 1, s.feedback_fader = 7; },
     3, STORE_FEEDBACK},
    {"feedback_lumashade_down", ROW_FEEDBACK_OUT,
     [](PosteffectParams& s) { s.feedback = 1, s.feedback_level = 90, s.feedback_level_dir = 1, s.feedback_fader = 2; },
     3, STORE_FEEDBACK},
    {"merge_swap", ROW_MERGE_SWAP, [](PosteffectParams& s) { s.merge_swap = 1; }, 2, STORE_MERGE},
    {"feedback_in", ROW_FEEDBACK_IN, [](PosteffectParams& s) { s.feedback = 1; }, 1, STORE_FEEDBACK},
    {"gapper", ROW_GAPPER, [](PosteffectParams& s) { s.gapper = 1, s.gapper_xfd = 0, s.gapper_frames = s.gapper_countdown = 2; },
     6, STORE_NONE},
    {"gapper_xfd", ROW_GAPPER, [](PosteffectParams& s) { s.gapper = 1, s.gapper_frames = s.gapper_countdown = 4; }, 10,
     STORE_NONE},
    {"merge_out_add_down", ROW_MERGE_OUT,
     [](PosteffectParams& s) {
         s.merge = 1, s.merge_level = 200, s.merge_level_dir = 1, s.merge_fader = 4;
         s.pipeline[ROW_MERGE_IN].y = 1;  // MERGE IN after MERGE OUT: an echo of the last frame
     },
     3, STORE_MERGE},
    {"merge_out_lumakey", ROW_MERGE_OUT,
     [](PosteffectParams& s) {
         s.merge = 1, s.merge_level = 150, s.merge_fader = 1;
         s.pipeline[ROW_MERGE_IN].y = 1;
     },
     3, STORE_MERGE},
    {"fader_snap", ROW_FADER_SNAP, [](PosteffectParams& s) { s.fader_snap = 1; }, 1, STORE_SNAP},
    {"grad_map_sin_cross", ROW_GRAD_MAP,
     [](PosteffectParams& s) { s.grad_map = 1, s.grad_map_level = 160, s.grad_interval = 64, s.grad_interval_type = 2; },
     1, STORE_NONE},
    {"grad_map_rnd_dif_down", ROW_GRAD_MAP,
     [](PosteffectParams& s) {
         s.grad_map = 1, s.grad_map_level = 200, s.grad_map_level_dir = 1, s.grad_map_fader = 6, s.grad_map_pic = 1;
         s.grad_interval = 32, s.grad_interval_type = 4;
         s.grad_low_r = 20, s.grad_low_g = 40, s.grad_low_b = 200, s.grad_high_r = 250, s.grad_high_g = 200, s.grad_high_b = 10;
     },
     1, STORE_NONE},
    {"grad_map_trg_lumacut", ROW_GRAD_MAP,
     [](PosteffectParams& s) {
         s.grad_map = 1, s.grad_map_level = 120, s.grad_map_fader = 8, s.grad_interval = 100, s.grad_interval_type = 1;
         s.grad_interval_pos = 30, s.grad_map_inv = 1;
     },
     1, STORE_NONE},
    {"overlay_alfa", ROW_OVERLAY,
     [](PosteffectParams& s) { s.overlay = 1, s.overlay_level = 200, s.overlay_fader = 10, s.overlay_pos_x = 30, s.overlay_pos_y = -20; },
     1, STORE_NONE},
    {"overlay_grey_add", ROW_OVERLAY,
     [](PosteffectParams& s) { s.overlay = 1, s.overlay_pic = 1, s.overlay_level = 180, s.overlay_fader = 4; }, 1,
     STORE_NONE},
    {"overlay_big_offset_down", ROW_OVERLAY,
     [](PosteffectParams& s) {
         s.overlay = 1, s.overlay_pic = 2, s.overlay_level = 150, s.overlay_level_dir = 1, s.overlay_fader = 7;
     },
     1, STORE_NONE},
};
const int MEMORY_CASES = sizeof memory_cases / sizeof memory_cases[0];

std::vector<uint32_t> memory_pass_picture(const std::vector<uint32_t>& picture, int k) {
    std::vector<uint32_t> f = picture;
    const uint32_t shift = uint32_t(k * 37 & 255) * 0x010101u;
    for (uint32_t& p : f) p ^= shift;
    return f;
}

uint64_t memory_case_run(const MemoryCase& c, int channel, const std::vector<uint32_t>& picture) {
    std::vector<uint32_t> frame;
    for (int k = 0; k < c.passes; ++k) {
        crt_srand(4242u + uint32_t(k));
        frame = memory_pass_picture(picture, k);
        memory_render(channel, frame);
    }
    uint64_t h = fnv(reinterpret_cast<const uint8_t*>(frame.data()), screen_pixels() * 4);
    const size_t bytes = screen_pixels() * 4;
    h = (h ^ uint64_t(c.store)) * 1099511628211ull;  // alike stores of different kinds still differ
    switch (c.store) {
    case STORE_FEEDBACK: h = fnv(reinterpret_cast<const uint8_t*>(pe_feedback_frames[channel]), bytes, h); break;
    case STORE_MERGE: h = fnv(reinterpret_cast<const uint8_t*>(pe_merge_frames[channel]), bytes, h); break;
    case STORE_SCREENSHOT: h = fnv(reinterpret_cast<const uint8_t*>(pe_screenshot_frames[channel]), bytes, h); break;
    case STORE_SNAP: h = fnv(pe_snap_greys[channel], screen_pixels(), h); break;
    case STORE_NONE: break;
    }
    return h;
}
