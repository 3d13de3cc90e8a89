// Renders of sources that exchange their slot frame with the channel's scratch frame: the
// slot frame is an engine buffer, so what the source swaps in stays valid, and the test reads
// whichever buffer the slot's pointer holds afterwards.
#pragma once
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "tests/sources/picture_fixture.h"

class SlotFrameTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        for (uint32_t*& f : slot_frames) f = nullptr;
    }
    // The slot's frame, made on first use (an engine buffer of the current screen).
    uint32_t*& slot_frame(int slot) {
        if (!slot_frames[slot]) frame_buffer_alloc(&slot_frames[slot]);
        return slot_frames[slot];
    }
    size_t pixels() const { return size_t(screen_width) * screen_height; }
    void fill_slot(int slot, uint32_t (*pixel)(int32_t x, int32_t y)) {
        uint32_t* f = slot_frame(slot);
        for (int32_t y = 0; y < screen_height; ++y)
            for (int32_t x = 0; x < screen_width; ++x) f[size_t(y) * screen_width + x] = pixel(x, y);
    }
    std::vector<uint32_t> slot_pixels(int slot) {
        const uint32_t* f = slot_frame(slot);
        return {f, f + pixels()};
    }
    // One MSG_RENDER into the slot's frame; its picture afterwards.
    std::vector<uint32_t> render_slot(ModuleProc proc, void* state, int slot = 0) {
        ModuleCall c;
        c.slot = static_cast<uint8_t>(slot);
        c.state = state;
        c.frame = &slot_frame(slot);
        proc(MSG_RENDER, &c);
        return slot_pixels(slot);
    }
    static uint64_t hash_of(const std::vector<uint32_t>& frame) {
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t p : frame) hash = (hash ^ p) * 1099511628211ull;
        return hash;
    }
    uint32_t* slot_frames[6] = {};
};
