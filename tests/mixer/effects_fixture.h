// Frames for the mixer's effect tests: a screen size, the work, back, output, crossfade and
// scratch frames on buffers of the test's own, and a blend table made like the shipped one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/gfx/gfx_fixture.h"

class EffectFrames {
public:
    EffectFrames(int32_t width, int32_t height);
    ~EffectFrames();
    EffectFrames(const EffectFrames&) = delete;
    EffectFrames& operator=(const EffectFrames&) = delete;

    // A screen-size frame (one spare row) filled with `value`.
    std::vector<uint32_t> frame(uint32_t value = 0) const;
    // Pixel (x, y) of a screen-size frame.
    static uint32_t& at(uint32_t* f, int32_t x, int32_t y);
    static uint32_t at(const std::vector<uint32_t>& f, int32_t x, int32_t y);
    // FNV-1a of the picture rows of a frame.
    static uint64_t checksum(const uint32_t* f);

private:
    ScreenSize size_;
    TestBlendTable table_;
    std::vector<std::vector<uint32_t>> buffers_;
    std::vector<uint32_t*> saved_;
};

// Every "blur" (or other) record the effects append, as "time command argument played".
struct RecordedEvents {
    RecordedEvents();
    ~RecordedEvents();
    RecordedEvents(const RecordedEvents&) = delete;
    RecordedEvents& operator=(const RecordedEvents&) = delete;
    std::vector<std::string> lines;

private:
    void (*saved_)(int32_t, const char*, const char*, int);
};
