// The posteffects module started for the geometry tests: a stand-in blend table, the sphere
// tables, one offset map of our own and every channel's mouse view at a chosen place.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/slots.h"
#include "kernels/sphere.h"
#include "platform/crt_rand.h"
#include "posteffects/geometry.h"
#include "posteffects/load.h"
#include "posteffects/module.h"
#include "tests/posteffects/effects_geometry_cases.h"
#include "tests/posteffects/kernels1_pipeline.h"
#include "tests/posteffects/pe_fixture.h"

class GeometryEffects : public ::testing::Test {
protected:
    // Starts the module at w x h; with `offset_map` one swirling offset map is loaded.
    void start(int32_t w, int32_t h, bool offset_map = true) {
        // Our map's memory is ours: the load must not free it as one it loaded.
        forget_map();
        ASSERT_TRUE(pe_test_start(w, h));
        ASSERT_TRUE(pe_3dsphere_tables_init());
        for (int c = 0; c < 4; ++c) mouse(c, w / 2, h / 2);
        pe_offset_map_count = 0;
        if (!offset_map) return;
        const size_t n = size_t(w) * size_t(h);
        map_x.assign(n, 0), map_y.assign(n, 0), map_table.assign(n, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                map_x[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x * 255 / w + (y & 31) * 3) & 255);
                map_y[size_t(y) * size_t(w) + size_t(x)] = uint8_t(255 - y * 255 / h);
            }
        use_map(map_x, map_y);
    }
    void use_map(std::vector<uint8_t>& x, std::vector<uint8_t>& y) {
        PeOffsetMap& m = pe_offset_map_list[0];
        m = PeOffsetMap{};
        m.x.kind = m.y.kind = PICTURE_GREY;
        m.x.width = m.y.width = screen_width;
        m.x.height = m.y.height = screen_height;
        m.x.pixels = x.data();
        m.y.pixels = y.data();
        map_table.assign(x.size(), 0);
        m.table = map_table.data();
        pe_offset_table_build(x.data(), y.data(), m.table);
        pe_offset_map_count = 1;
    }
    static void forget_map() {
        pe_offset_map_list[0] = PeOffsetMap{};
        pe_offset_map_count = 0;
    }
    void TearDown() override {
        forget_map();
        pe_lens_level = pe_twirl_level = 64;
    }
    static void mouse(int channel, int32_t x, int32_t y) {
        input_event.view_x[channel + 3] = x;
        input_event.view_y[channel + 3] = y;
    }
    // The set of channel c back to its defaults.
    static PosteffectParams& fresh(int c) {
        pe_test_parse(c, "init");
        return pe_test_set(c);
    }
    // The picture after one pass of channel c, and whether the frame pointer moved.
    static std::vector<uint32_t> render(int c, const std::vector<uint32_t>& in, bool* exchanged = nullptr) {
        std::vector<uint32_t> f = in;
        uint32_t* p = f.data();
        ModuleCall call;
        call.frame = &p;
        crt_srand(1);
        pe_send(c, MSG_RENDER, &call);
        if (exchanged) *exchanged = p != f.data();
        // An exchange left our vector as the channel's scratch frame: the engine's buffer goes back.
        if (p != f.data()) {
            std::copy(p, p + f.size(), f.begin());
            frame_scratch[c] = p;
        }
        return f;
    }
    static uint32_t px(const std::vector<uint32_t>& f, int32_t x, int32_t y) {
        return f[size_t(y) * size_t(screen_width) + size_t(x)];
    }

    Kernels1Shared shared;  // a blend table for MIRROR SMOOTH and the vertical 3D kernels
    std::vector<uint8_t> map_x, map_y;
    std::vector<uint32_t> map_table;
};
