// A screen of a chosen size for kernel tests: engine-sized frames (one row taller, exactly
// that size, so ASan sees any read past them) for the work frame and the scratch frames of
// channels 0-3, restored afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/engine.h"

class KernelScreen : public ::testing::Test {
protected:
    void use(int32_t w, int32_t h, uint32_t scratch_fill = 0xA5A5A5A5u) {
        if (!saved_) {
            for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) saved_scratch_[c] = frame_scratch[c];
            saved_ = true;
        }
        screen_width = w, screen_height = h;
        const size_t n = size_t(w) * size_t(h + 1);
        work.assign(n, 0);
        for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) {
            scratch[c].assign(n, scratch_fill);
            frame_scratch[c] = scratch[c].data();
        }
        frame = work.data();
    }
    void TearDown() override {
        if (saved_)
            for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) frame_scratch[c] = saved_scratch_[c];
        screen_width = 640, screen_height = 480;
    }
    size_t pixels() const { return size_t(screen_width) * size_t(screen_height); }
    static uint32_t& at(uint32_t* f, int32_t x, int32_t y) { return f[size_t(y) * size_t(screen_width) + size_t(x)]; }
    // Every byte a hash of its place, so mix-ups show.
    static void fill_noise(uint32_t* f, size_t n, uint32_t seed = 12345) {
        for (size_t i = 0; i < n; ++i) f[i] = seed = seed * 1103515245u + 12345u;
    }
    std::vector<uint32_t> work, scratch[FRAME_CHANNEL_COUNT];
    uint32_t* frame = nullptr;

private:
    bool saved_ = false;
    uint32_t* saved_scratch_[FRAME_CHANNEL_COUNT] = {};
};
