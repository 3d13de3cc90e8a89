// The show's source without GL: a stand-in scene hung on the show player whose pictures are
// plain buffers, and helpers to call the source's handler for a slot.
#pragma once
#include <string>
#include <vector>

#include "show/scene/scene.h"
#include "sources/orvek/orvek.h"

// Counts its renders and fills its picture with `fill`; its held picture keeps what the
// source copies into it.
struct FakeShowPart : Prototype_Part {
    FakeShowPart();
    void render_at(int32_t part, float show_time, float engine_time, float value1, float value2, float value3,
                   float value4) override;
    void render_step(const double*, void*) override {}
    void init(ShowPlayer&) override {}
    int renders = 0;
    uint32_t fill = 0x00102030;
    std::vector<float> show_times;
};

// Hangs `part` on the show player (null: no scene) and back off on destruction.
struct ShowPartInstall {
    explicit ShowPartInstall(Prototype_Part* part);
    ~ShowPartInstall();
};

// One call of the source's handler for `slot` with `state` and `frame`.
int orvek_call(int message, int slot, OrvekState& state, uint32_t* frame = nullptr, const char* line = nullptr);
std::vector<std::string> orvek_save_lines(OrvekState& state);
// A slot's state as MSG_DEFAULTS leaves it.
OrvekState orvek_defaults(int slot);
