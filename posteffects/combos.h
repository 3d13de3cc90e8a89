// Combos: whole posteffect sets kept under a name in 450 slots, read from the ".cmb" files at
// start-up; per channel a sequencer that applies them at once or through a crossfade and can
// step through a selection by itself. Core thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/picture.h"
#include "core/registry.h"
#include "posteffects/params.h"

constexpr int COMBO_SLOTS = 450;
constexpr int COMBO_PAGE = 50;
constexpr int COMBO_DEFAULT = 450;  // the target number of the default combo
constexpr int OVERLAY_PICTURES_MAX = 512;
// The most bytes the loader reads of a combo file. The writer's four lines and its one line a
// setting (253 for the default set, a few dozen more with every switch on; a line is read to 127
// characters at most) come to under 45 KB; a file past this bound is no combo and is refused.
constexpr size_t COMBO_FILE_MAX = 256 * 1024;

struct ComboSlot {
    uint8_t used;
    char name[64];
    char description[67];
    Picture label;
    Picture icon;
    PosteffectParams* params;
};

enum : int32_t { COMBO_UPWARD = 0, COMBO_DOWNWARD = 1, COMBO_PINGPONG = 2, COMBO_RAND = 3 };

struct ComboAutochange {
    uint8_t delete_mark[COMBO_SLOTS];
    uint8_t selected[COMBO_SLOTS];
    uint8_t enabled;
    int32_t mode;
    int32_t time;        // 1..255, in 50 tick steps
    int32_t last_index;
    uint8_t fade;
    uint8_t fading;
    int32_t target;      // 0..449 or COMBO_DEFAULT
    int32_t fade_time;   // in 10 tick steps
    int32_t fade_count;
    int32_t level;       // 0..255
    uint8_t manual;
    uint8_t delux;
    uint8_t page;
    PosteffectParams from;
    int32_t time_count;
    int32_t end_pos_x, end_pos_y;
};

extern ComboSlot combo_slots[COMBO_SLOTS];
extern int32_t combo_count;
extern PosteffectParams* combo_default;
extern ComboAutochange combo_autochange[4];
extern int32_t overlay_pictures[OVERLAY_PICTURES_MAX];
extern int32_t overlay_picture_count;

// The channel's sequencer record cleared to its start values.
void combo_autochange_reset(int channel);
// Reads the combo files of "velmora\combos\" into the slots (start-up, through channel 0's set).
void combos_load();
// Renders combo slot `slot`'s name into its label picture (font 0, 7 rows; 0 wide for an empty name).
void pe_gui_name_label(int slot);
// The overlay picture list rebuilt from the image cache.
void pe_picture_list_refresh();
// One "combo" command line for the call's channel (call->slot) in call->param_line.
void combos_command(ModuleCall* call);
// Starts combo `slot` (0..449 in use, or COMBO_DEFAULT) on `channel`.
void combo_apply(int channel, int slot);
void combo_fade_tick(ModuleCall* call);
void combo_autochange_tick(ModuleCall* call);
void combos_crossfade(int channel);
// Every slot emptied and its memory released; no default combo.
void combos_clear();
