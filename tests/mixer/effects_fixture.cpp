// Frames for the mixer's effect tests.
#include "tests/mixer/effects_fixture.h"

#include "core/engine.h"
#include "core/hooks.h"
#include "mixer/mixer_local.h"

namespace {
// The constructor saves these pointers and the destructor puts them back by the same index, so the
// list's order must not change in between.
uint32_t** const roles[] = {&frame_current, &frame_output,  &frame_back,      &frame_mixer_a,
                            &frame_mixer_b, &frame_mixer_c, &frame_scratch[0]};
// The hook is a plain function pointer with no context argument, so record() finds its target
// here. One recorder can listen at a time.
RecordedEvents* recorder = nullptr;
void record(int32_t time, const char* command, const char* argument, int flag) {
    if (recorder)
        recorder->lines.push_back(std::to_string(time) + " " + command + " " + argument + " " +
                                  std::to_string(flag));
}
}  // namespace

EffectFrames::EffectFrames(int32_t width, int32_t height) : size_(width, height) {
    for (uint32_t** role : roles) {
        saved_.push_back(*role);
        // When buffers_ grows, the inner vectors are moved and keep their storage, so pointers
        // already handed to earlier roles stay valid.
        buffers_.push_back(frame());
        *role = buffers_.back().data();
    }
    // The index is a sum of two bytes, 510 at most: 200 + 100 reads entry 300 and gives 255.
    for (int i = 0; i < 512; ++i)
        sat_table[i] = static_cast<uint8_t>(i < 256 ? i : 255);  // as mixer_init builds it
}

EffectFrames::~EffectFrames() {
    for (size_t i = 0; i < saved_.size(); ++i) *roles[i] = saved_[i];
}

std::vector<uint32_t> EffectFrames::frame(uint32_t value) const {
    return std::vector<uint32_t>(size_t(screen_width) * (size_t(screen_height) + 1), value);
}

uint32_t& EffectFrames::at(uint32_t* f, int32_t x, int32_t y) {
    return f[size_t(y) * size_t(screen_width) + size_t(x)];
}

uint32_t EffectFrames::at(const std::vector<uint32_t>& f, int32_t x, int32_t y) {
    return f[size_t(y) * size_t(screen_width) + size_t(x)];
}

uint64_t EffectFrames::checksum(const uint32_t* f) {
    uint64_t h = 14695981039346656037ull;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(f);
    // Four bytes a pixel, stopping before the spare row, so writes there don't change a golden
    // value.
    for (size_t i = 0; i < size_t(screen_width) * size_t(screen_height) * 4; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

RecordedEvents::RecordedEvents() : saved_(engine_hooks.control.records_append) {
    recorder = this;
    engine_hooks.control.records_append = record;
}

RecordedEvents::~RecordedEvents() {
    recorder = nullptr;
    engine_hooks.control.records_append = saved_;
}
