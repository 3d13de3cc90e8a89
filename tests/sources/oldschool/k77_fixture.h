// The K77 source on a small screen: its program-wide tables and layer globals back to their
// start values, a slot copy of the state block and a frame.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/k77/k77.h"
#include "tests/sources/picture_fixture.h"

class K77Test : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        screen(320, 240);
    }
    void screen(int32_t w, int32_t h) {
        reset(w, h);
        k77_start_values();
        frame.assign(size_t(w) * h, 0x12345678u);
        time_now.store(1000);
        ModuleCall c;
        k77_source(MSG_DEFAULTS, &c);
        copy = std::make_unique<K77State>(k77_state);
    }
    static void k77_start_values() {
        std::memset(k77_events, 0, sizeof k77_events);
        k77_event_cursor = 0;
        std::memset(k77_channels, 0, sizeof k77_channels);
        std::memset(&k77_state, 0, sizeof k77_state);
        k77_trail_pos = k77_trail_fade = 0;
        k77_chain_next = 0;
        k77_target_next = k77_target_corner = 0;
        k77_spiral_level = 0;
        k77_spiral_angle = 0.0f;
        k77_burst_fade = k77_burst_count = 0;
        k77_burst_radius = 0.0f;
        k77_rings_size = k77_rings_growth = k77_rings_divisor = k77_rings_angle = 0.0f;
        k77_rings_reverse = 0;
        k77_branch_clock = 0;
        k77_star_next = k77_star_wait = 0;
        k77_star_phase = 0.0f;
        k77_web_life = 0;
    }
    void render() { call(k77_source, MSG_RENDER, 1, copy.get(), frame.data()); }
    void tick(uint8_t frame_steps) { call(k77_source, MSG_TICK, 1, copy.get(), nullptr, nullptr, frame_steps); }
    int32_t lit() const {
        int32_t n = 0;
        for (const uint32_t p : frame) n += (p & 0xFFFFFF) != 0;
        return n;
    }
    bool black() const { return lit() == 0; }
    // How many crt_rand draws `run` takes (at most `limit`): the four values after it are found
    // again in the replayed sequence.
    template <class F>
    static int32_t draws(F run, int32_t limit = 200000) {
        crt_srand(4242);
        run();
        int after[4];
        for (int& v : after) v = crt_rand();
        crt_srand(4242);
        std::vector<int> seq(size_t(limit) + 4);
        for (int& v : seq) v = crt_rand();
        for (int32_t n = 0; n <= limit; ++n)
            if (seq[n] == after[0] && seq[n + 1] == after[1] && seq[n + 2] == after[2] && seq[n + 3] == after[3])
                return n;
        return -1;
    }
    std::vector<uint32_t> frame;
    std::unique_ptr<K77State> copy;
};
