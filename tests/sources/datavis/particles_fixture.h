// The particle source without the engine: a screen size, the blend table, the five pictures
// made in memory at the canvas size (or none), and calls of the handler for a slot.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sources/datavis/particles/particles.h"

class ScreenSize;
class TestBlendTable;

// The hit picture of the world: opaque white outside the middle half of the canvas in each
// direction, a colour inside (red = x & 255, green = y & 255, blue 0x40).
uint32_t particles_test_hit(int32_t x, int32_t y);

class ParticlesWorld {
public:
    // pictures: make the five pictures at the canvas size (2w x 2h).
    ParticlesWorld(int32_t width, int32_t height, bool pictures = true);
    ~ParticlesWorld();
    ParticlesWorld(const ParticlesWorld&) = delete;
    ParticlesWorld& operator=(const ParticlesWorld&) = delete;
    uint32_t* frame(int slot = 0) { return frames_[slot].data(); }
    uint64_t checksum(int slot = 0) const;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    std::unique_ptr<ScreenSize> screen_;
    std::unique_ptr<TestBlendTable> blend_;
    int32_t width_, height_;
    std::vector<uint32_t> frames_[PARTICLES_SLOTS];
};

// Empties the five pictures and every slot's set.
void particles_reset_all();
int particles_call(int message, int slot, ParticlesState& state, uint32_t* frame = nullptr,
                   const char* line = nullptr, uint8_t step = 0);
// Ticks a slot from the current time_now to `until` in steps of at most 250 ms.
void particles_tick_to(int slot, ParticlesState& state, int32_t until);
