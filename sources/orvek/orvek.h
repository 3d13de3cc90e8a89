// "orvek", the show's visual source: its state block, the shared held-picture handover and
// the pure parts of its render (times, map feed) for tests.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/registry.h"
#include "guikit/core/window.h"

struct OrvekState {
    int32_t fx;                  // scene number 0..255: adds fx x 30000 ms
    int32_t origin;              // engine time (ms) at which the running clock started
    int32_t slider1, slider2, slider3, slider4;  // 1024 = 1.0
    int32_t time_wrap;           // half-width of the time window, s (0 = no wrap)
    int32_t time_shift;          // centre of the window and base time, ms 0..128000
    int32_t sld1_per, sld1_amp;  // period (ms, 0 = no sine) and amplitude (1024 = 1.0) on slider 1
    int32_t sld2_per, sld2_amp;
    int32_t sld3_per, sld3_amp;
    int32_t time_per, time_amp;  // period (ms) and amplitude (ms) of the first sine on the time
    int32_t time2_per, time2_amp;
    int32_t speed;               // clock rate, 1000 = real time
    int32_t scratch;             // kept and saved; the render does not use it
    int32_t speed_mul;           // clock rate multiplier
    int32_t fader_ch;            // pixel byte feeding the fader map: 0 blue, 1 green, 2 red, 3 alpha
    uint8_t keep_time;           // a new "fx" keeps the slot's running clock
    uint8_t pause;               // the time is time_shift alone
    uint8_t fader_ch_inv;        // 0: the map takes 255 minus the byte; set: the byte itself
};

// The module's own block (the defaults the engine copies into a slot).
extern OrvekState orvek_block;
// The origin each slot rendered last; written by that slot's render, read by "fx" with keep_time.
extern std::atomic<int32_t> orvek_slot_origins[4];

// What an instance outside slot 0 asks of the slot-0 render, under orvek_held_lock together
// with the scene's held picture.
struct OrvekHeld {
    int32_t pending = 0;  // an instance outside slot 0 wants a picture
    int32_t time_ms = 0;  // its show time, scene number included
    float slider1 = 0;    // its slider-1 value
};
extern OrvekHeld orvek_held;
extern std::mutex orvek_held_lock;

// One render's times: running time, scene time and the four slider values.
struct OrvekTimes {
    int32_t run = 0;  // the clock part, ms
    int32_t t = 0;    // running time after the wrap, ms
    int32_t ms = 0;   // scene time fx x 30000 + t, ms
    double sv[4] = {};
};
OrvekTimes orvek_times(const OrvekState& state, int32_t now);
// Byte `channel` of each pixel into the map, complemented unless `keep`.
void orvek_map_feed(const uint32_t* frame, int32_t pixels, int32_t channel, bool keep, uint8_t* map);

int orvek_source(int message, ModuleCall* call);
// Built by MSG_GUI, alike, bound to orvek_block.
extern GuiWindow orvek_page, orvek_page2;
void showsource_render(ModuleCall* call);
int32_t orvek_get_fx();
void orvek_set_fx(int32_t value);
void orvek_restart_clock(int32_t icon);
