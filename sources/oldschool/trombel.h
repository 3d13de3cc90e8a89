// "trombel": on black, 32 white anti-aliased lines from the crt_rand sequence, reseeded every
// frame from a seed that advances with the source's time; line i has its start pushed 32 i
// pixels left and its end 32 i pixels right. Three parameters are kept, saved and shown.
//
// Threads: each slot's copy is touched by the thread serving that slot; the render reseeds
// the calling thread's crt_rand, so later draws on that thread continue from it.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"

struct TrombelState {
    int32_t v1;           // 0..255, kept, not drawn
    int32_t v2;           // 0..255
    int32_t v3;           // 0..255
    int32_t seed;         // 0..seed_period - 1
    int32_t seed_period;  // ms of source time, 3000; below 1 acts as 1
};

extern TrombelState trombel_state;
extern GuiWindow trombel_panels[2];

void trombel_defaults(TrombelState& s);
void trombel_advance(TrombelState& s, int32_t steps);
void trombel_draw(const TrombelState& s, uint32_t* frame);
void trombel_parse(TrombelState& s, const char* line);

int trombel_source(int message, ModuleCall* call);
