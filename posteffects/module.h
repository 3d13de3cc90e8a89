// The posteffects module: the table of sixty effects, the edit block, the per-channel
// buffers and the handler that core reaches through pe_send.
//
// Threads: MSG_RENDER runs for different channels at once (core thread and render workers),
// each pass on its own channel's buffers and scratch frames while holding the lock of the set
// it applies (core's pe_set_locks). Every other message arrives on the core thread while no
// worker renders. The tables made at load are read-only afterwards.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/picture.h"
#include "core/registry.h"
#include "posteffects/params.h"

struct PosteffectEntry {
    const char* label;  // shown in the posteffects panel
    const char* key;    // the effect's name in pipeline lines
    void (*apply)(ModuleCall* call);
    uint8_t (*active)(const PosteffectParams& set);
};

extern const PosteffectEntry pe_table[PE_EFFECTS];
extern PosteffectParams pe_edit_block;
extern int32_t pe_lens_level;   // module-wide LENS strength, core thread
extern int32_t pe_twirl_level;  // module-wide TWIRL strength, core thread

// Per-channel buffers, allocated once by the load step (null before it).
constexpr int PE_CHANNELS = 4;
extern uint32_t* pe_zoom_maps[PE_CHANNELS];
extern uint8_t* pe_emboss_tables[PE_CHANNELS];
extern uint32_t* pe_offset_maps[PE_CHANNELS];
extern uint32_t* pe_feedback_frames[PE_CHANNELS];
extern uint32_t* pe_merge_frames[PE_CHANNELS];
extern uint32_t* pe_gapper_frames[PE_CHANNELS][2];
extern uint32_t* pe_screenshot_frames[PE_CHANNELS];
// FADER SNAP's grey picture of the channel (one byte a pixel), waiting for the core thread.
extern uint8_t* pe_snap_greys[PE_CHANNELS];

// Module-wide flag: the panel's generator selectors offer all six ("posteffects_gens_all").
extern int32_t pe_gens_all;

int posteffects_handler(int message, ModuleCall* call);

// The defaults into pe_edit_block and the channel's combo sequencer and history buffers reset.
void posteffects_defaults(int channel);
// The six cache fields of a set to -1: its derived tables are rebuilt on next use.
void pe_invalidate_caches(PosteffectParams& set);

// Sorts set.order ascending by the effects' pipeline y; an order whose keys are all equal
// stays as it is. Records the set as the channel's current one for the posteffects panel.
void pe_sort_pipeline(int channel, PosteffectParams& set);
// The effect boxes of the panel's default layout, into pe_edit_block's pipeline.
void pe_gui_layout_names();
// 1 after the pipeline positions of pe_edit_block changed (a reset with the GUI on a display);
// the pipeline editor redraws and clears it. Core thread.
extern std::atomic<int32_t> pe_pipeline_changed;

int posteffects_count_active(int set_number);
// Up to four labels of active effects of set `set_number`, each followed by "\n".
void posteffects_active_labels(int set_number, std::string& text);

// A parameter's value for this frame: the stored value moved by its mode (generators 1-6
// within lo..hi, wrapped or clamped; 76/77 the MIDI touch pad, which rewrites the stored
// value for later frames). Other modes leave the stored value.
int32_t pe_modulated(PosteffectParams& set, int channel, int32_t* field, uint8_t mode, int32_t lo, int32_t hi,
                     int wrap);
// The touch pad's value for modes 76 (x) and 77 (y): 1 for those modes (writing the field
// when the pad drives `channel`), 0 for every other mode.
int midi_touchpad_value(int channel, int32_t* field, uint8_t mode, int32_t lo, int32_t hi);

// The process and active functions of the rows this module builds itself.
void pe_gray_apply(ModuleCall* call);
void pe_levels_apply(ModuleCall* call);
void pe_saturation_apply(ModuleCall* call);
uint8_t pe_gray_active(const PosteffectParams& set);
uint8_t pe_levels_active(const PosteffectParams& set);
uint8_t pe_saturation_active(const PosteffectParams& set);

// The call's set and frame in the effects' calling form.
inline PosteffectParams& pe_call_set(ModuleCall* call) { return *static_cast<PosteffectParams*>(call->state); }

// The handler's parts, each for one message on the call's set.
void posteffects_load(ModuleCall* call);     // MSG_LOAD: buffers, tables, fonts, offset maps
void posteffects_unload();                   // MSG_UNLOAD
void posteffects_command(ModuleCall* call);  // MSG_PARSE: one parameter line
void posteffects_save(ModuleCall* call);     // MSG_SAVE: the set as parameter lines
void posteffects_input(ModuleCall* call);    // MSG_INPUT: keys and MIDI controllers

// Whether channel `channel`'s render pass would leave a cleared frame cleared and leave
// nothing behind that a later pass reads: no follow-on channel and no effect on but SHIFT (a
// move of black is black). When so, the pass's own bookkeeping (the pipeline order, the
// moved position kept in range) is done here and `result` gets the byte the pass reports, so
// the pass itself may be left out. Takes the channel's set lock.
bool posteffects_blank_pass(int channel, uint8_t* result);

// The channel sets of core's posteffect_sets, once posteffects_init made them.
bool posteffect_sets_ready();
PosteffectParams& posteffect_set(int channel);

// The per-channel buffers released (a load for another screen size, and tests).
void posteffects_release_buffers();
// Tests: the buffers released, no fader snap waiting, the combos emptied.
void posteffects_reset_for_test();
