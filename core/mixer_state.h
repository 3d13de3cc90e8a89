// The mixer's records. They live in core because the engine value table points into the
// settings, the input routing reads the mouse generator and the slot hand-over the done
// flags; the mixer owns their meaning and fills them (mixer_reset).
//
// MixerState holds the settings: state scripts, the clipboard and snapshots copy it whole.
// MixerFrame beside it holds what one frame works out and is never copied.
//
// Threads: the core thread writes the settings between frames; render workers read them
// while rendering and set only their own slot's done flag.
#pragma once
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/generator.h"

constexpr int MIXER_NAME_SIZE = 30;  // transition and blur names, parameter texts
constexpr int MIXER_SEQ_COUNT = 8;   // presets of a fader or blur sequence

// Per-frame bookkeeping of the mixer.
struct MixerFrame {
    std::atomic<uint8_t> slot_done_flags[4];  // slot k rendered this frame; set by its renderer, cleared by the core thread
    uint8_t slot_refs[4][4];                  // [r][c] = 1: the module in slot r reads slot c's previous picture
    uint8_t slot_referenced[4];               // column sums of slot_refs (core thread, per frame)
    // Fader positions after generator modulation, 0..255, from mixer_swap_fader_values (after
    // the slot renders) to the next mixer_update_autofades. Between those two calls the roles
    // are swapped: this holds the base positions and cross_fade..cross_fade3 the modulated ones,
    // so the frame's ticks and renders read the modulated value there and the base comes back.
    int32_t fader_effective[3];
    uint8_t outline_rgb[3][3];                // outline colour (red, green, blue) of faders 1-3 (composition)
};

struct MixerState {
    // ---- fader positions ----
    int32_t cross_fade;   // fader 1 base position, 0..255 (modulated for a moment: fader_effective)
    int32_t cross_fade2;  // fader 2, 0..255
    int32_t cross_fade3;  // fader 3, 0..255

    // ---- master settings (engine values) ----
    int32_t fader_map;          // fader map index of fader 1
    int32_t fader_map_3rd;      // 0..1
    int32_t fader2_map;
    int32_t fader3_map;
    int32_t blur;               // 0..127
    int32_t blur_gen;           // 0..1
    int32_t time_distort;       // 0..255
    int32_t time_distort_gen;   // 0..1
    int32_t time_distort_map;   // fader map index
    int32_t contrast;           // 0..127
    int32_t contrast_gen;       // 0..1
    int32_t brightness;         // 0..127, 64 neutral
    int32_t brightness_gen;     // 0..1
    int32_t colorize;           // 0..127
    int32_t colorize_gen;       // 0..1
    int32_t colorize_color;     // 0..255, hue index
    int32_t colorize_color_gen; // 0..1
    int32_t key_down;           // 0..255
    int32_t key_up;             // 0..255
    int32_t key_color;          // 0..255, hue index

    // ---- per-fader settings (engine values; fader 1, 2, 3) ----
    int32_t fader_mix, fader2_mix, fader3_mix;                            // 0..1
    int32_t fader_invert, fader2_invert, fader3_invert;                   // 0..1, one-shot
    int32_t fader_outline, fader2_outline, fader3_outline;                // 0..1
    int32_t fader_outline_fade, fader2_outline_fade, fader3_outline_fade; // 0..1
    int32_t fader_outline_fade_dir, fader2_outline_fade_dir, fader3_outline_fade_dir;  // 0..1 / -1..1
    int32_t fader_rotate, fader2_rotate, fader3_rotate;                   // 0..1
    int32_t fader_rotate_dir, fader2_rotate_dir, fader3_rotate_dir;       // -1..1
    float fader_rotate_acc, fader2_rotate_acc, fader3_rotate_acc;         // running rotation, 0..255
    int32_t fader_rotate_pos, fader2_rotate_pos, fader3_rotate_pos;       // 0..255, integer part of the rotation
    int32_t fader_rotate_gen, fader2_rotate_gen, fader3_rotate_gen;       // 0..1
    int32_t fader_rotate_add, fader2_rotate_add, fader3_rotate_add;       // 0..127, 1/256 position per ms
    int32_t fader_seq_play, fader2_seq_play, fader3_seq_play;             // 0..1
    int32_t fader_seq_delay, fader2_seq_delay, fader3_seq_delay;          // 0..127
    int32_t fader_key_level, fader2_key_level, fader3_key_level;          // 0..127
    int32_t blur_seq_play;                                                // 0..1
    int32_t fader_outline_r, fader_outline_g, fader_outline_b;            // 0..255
    int32_t fader2_outline_r, fader2_outline_g, fader2_outline_b;
    int32_t fader3_outline_r, fader3_outline_g, fader3_outline_b;

    // ---- generators ----
    Generator cross_fade_gen;   // modulates fader 1 ("cross_fade_gen" is its on switch)
    Generator cross_fade2_gen;
    Generator cross_fade3_gen;
    Generator mouse_gen;        // moves the pointer handed to modules
    Generator mixer_gen;        // the general generator ("gen_wave" ... "gen_hold")

    // ---- further engine values ----
    int32_t key_level_clear;            // 0..1
    int32_t time_distort_type;          // 0..3
    int32_t gray;                       // 0..1
    int32_t effect_row_start;           // 0..255
    int32_t effect_row_start_add;
    int32_t effect_row_start_add_rand;
    int32_t effect_row_pos;
    int32_t effect_row_pos_add;
    int32_t effect_row_pos_add_rand;
    int32_t effect_row_size;
    int32_t effect_row_size_rand;
    int32_t master_levels;              // 0..255, 255 unchanged
    int32_t midi_note;                  // 0..255, 255 none

    // ---- transition names and sequences (texts of at most 29 characters) ----
    char fader[MIXER_NAME_SIZE];        // fader 1's transition, a row of fader_transitions
    char fader_param[MIXER_NAME_SIZE];  // its parameter text
    char fader2[MIXER_NAME_SIZE];
    char fader2_param[MIXER_NAME_SIZE];
    char fader3[MIXER_NAME_SIZE];
    char fader3_param[MIXER_NAME_SIZE];
    // Eight presets of each fader; the index is the next slot a selection records into (0..7).
    char fader_seq[MIXER_SEQ_COUNT][MIXER_NAME_SIZE], fader_param_seq[MIXER_SEQ_COUNT][MIXER_NAME_SIZE];
    char fader2_seq[MIXER_SEQ_COUNT][MIXER_NAME_SIZE], fader2_param_seq[MIXER_SEQ_COUNT][MIXER_NAME_SIZE];
    char fader3_seq[MIXER_SEQ_COUNT][MIXER_NAME_SIZE], fader3_param_seq[MIXER_SEQ_COUNT][MIXER_NAME_SIZE];
    int32_t fader_seq_index, fader2_seq_index, fader3_seq_index;
    float fader_seq_pos, fader2_seq_pos, fader3_seq_pos;  // 0..7, integer part = preset played
    char blur_name[MIXER_NAME_SIZE];            // master blur type, a row of blur_types
    char blur_seq[MIXER_SEQ_COUNT][MIXER_NAME_SIZE];  // eight blur presets
    int32_t blur_seq_index;                     // 0..7, next preset the blur selection writes
    float blur_seq_pos;                         // 0..8

    // ---- scanline blanking, from the configuration at every reset ----
    uint8_t output_scanline_blank;             // blank rows at the top and bottom of the output
    int32_t output_scanline_blank_top_hei;     // 1..screen_height/2, 60 when not configured
    int32_t output_scanline_blank_bottom_hei;  // 1..screen_height/2, 60 when not configured
};

// Copied whole as bytes of settings; nothing of one frame rides along.
static_assert(std::is_trivially_copyable_v<MixerState>);

extern MixerState mixer_state;
extern MixerFrame mixer_frame;
