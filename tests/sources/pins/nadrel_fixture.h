// The pin-field source without the engine: a pack holding a drawn 1920 x 1080 mask, the tables
// built once per test program, a screen size, an injected slot-1 picture (channel_buffers[5])
// and calls of the handler for a slot.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sources/pins/nadrel/nadrel.h"

class PackFolder;

// Mask bytes of the test pack: a blocked disc of radius 300 about the centre, the rest free.
bool nadrel_test_mask_blocked(int32_t x, int32_t y);
// An 8-bit TGA of `width` x `height` whose pixel is 255 where blocked(x, y), else 0.
std::vector<uint8_t> nadrel_mask_tga(int32_t width, int32_t height, bool (*blocked)(int32_t, int32_t));

// Screen size, slot-1 picture, the pack with the mask; MSG_LOAD is sent on the first world of
// the program only (the tables cost seconds) unless `reload` is set.
class NadrelWorld {
public:
    explicit NadrelWorld(int32_t width = 320, int32_t height = 240, bool reload = false);
    ~NadrelWorld();
    NadrelWorld(const NadrelWorld&) = delete;
    NadrelWorld& operator=(const NadrelWorld&) = delete;
    uint32_t* frame(int slot = 0) { return frames_[slot].data(); }
    uint64_t checksum(int slot = 0) const;
    size_t count() const { return size_t(width_) * height_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    std::unique_ptr<PackFolder> pack_;
    int32_t width_, height_, saved_width_, saved_height_;
    std::vector<uint32_t> frames_[4], channel_;
    uint32_t* saved_channel_;
};

void nadrel_load_once();
int nadrel_call(int message, int slot, NadrelState& state, uint32_t* frame = nullptr, const char* line = nullptr,
                uint8_t step = 0);
// MSG_DEFAULTS, then the module's block copied as a slot's state (heap: the block is large).
std::unique_ptr<NadrelState> nadrel_fresh();
// Sets every spectrum value to `value` (index i adds i * step).
void nadrel_set_spectrum(float value, float step = 0);
